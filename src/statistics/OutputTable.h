// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "OutputFigures.h"

#include <QGroupBox>
#include <QList>
#include <QLocale>

#include <vector>

class QGridLayout;
class QLabel;

namespace ubrin {

class CellNavigator;

/// The period's figures by the output device the beeps went through, a row per device: its
/// attempts, timed reactions, median, false starts, time-outs and lapses, the delay the server
/// reported and the correction applied. One keyboard stop whose cells the arrow keys reach, each
/// said with its column and its device.
class OutputTable final : public QGroupBox
{
    Q_OBJECT
public:
    explicit OutputTable(QWidget *parent);

    /// Shows outputs, the first mostRows of them, and says how many more there are.
    void showOutputs(const std::vector<history::OutputFigures> &outputs, const QLocale &locale);

    /// The table's Tab stop, the first device's first figure; null when there is no device.
    QLabel *firstCell() const;

    /// The most devices listed: a made-up file may name thousands; `--stats` gives them all.
    static constexpr qsizetype mostRows = 20;

private:
    /// Makes rows up to count, each the first time it is needed.
    void makeRows(qsizetype count);

    QGridLayout *m_grid = nullptr;
    CellNavigator *m_navigator = nullptr;
    /// Per row: its device's name, then its cells.
    QList<QLabel *> m_names;
    QList<QList<QLabel *>> m_cells;
    QLabel *m_note = nullptr;
};

} // namespace ubrin
