// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>

class QLabel;

namespace ubrin {

/// Makes a table of value labels one keyboard stop: Tab reaches its first cell, the arrow keys
/// move from cell to cell (over the hidden ones), Home and End go to a row's ends, and Tab
/// leaves the table. A screen reader says each cell as it takes the focus, by its accessible
/// name.
class CellNavigator final : public QObject
{
    Q_OBJECT
public:
    /// cells by row, then by column; the first cell of the first row is the Tab stop.
    CellNavigator(QList<QList<QLabel *>> cells, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// The visible cell from (row, column) a step of (dRow, dColumn) at a time, or null.
    QLabel *next(qsizetype row, qsizetype column, int dRow, int dColumn) const;

    QList<QList<QLabel *>> m_cells;
};

} // namespace ubrin
