// SPDX-License-Identifier: GPL-3.0-or-later
#include "CellNavigator.h"

#include <QKeyEvent>
#include <QLabel>

namespace ubrin {

// Moves the keyboard focus through a table of labels. The constructor installs this object as
// event filter on each label; on a key press eventFilter finds the label's row and column in
// m_cells, and next walks from there to the cell that takes the focus. The labels are held by
// plain pointer, so they must live as long as keys can reach the filter.
CellNavigator::CellNavigator(QList<QList<QLabel *>> cells, QObject *parent)
    : QObject(parent), m_cells(std::move(cells))
{
    for (qsizetype r = 0; r < m_cells.size(); ++r) {
        for (qsizetype c = 0; c < m_cells[r].size(); ++c) {
            QLabel *cell = m_cells[r][c];
            // Only the first is a Tab stop: a table of a hundred values is not a hundred stops.
            cell->setFocusPolicy(r == 0 && c == 0 ? Qt::StrongFocus : Qt::ClickFocus);
            cell->installEventFilter(this);
        }
    }
}

// The step is added before the first look, so the start may lie just outside the row. At least one
// of dRow and dColumn must be non-zero, or a hidden cell would be looked at forever.
QLabel *CellNavigator::next(qsizetype row, qsizetype column, int dRow, int dColumn) const
{
    for (;;) {
        row += dRow;
        column += dColumn;
        if (row < 0 || row >= m_cells.size() || column < 0 || column >= m_cells[row].size()) {
            return nullptr;
        }
        QLabel *cell = m_cells[row][column];
        if (!cell->isHidden()) {
            return cell;
        }
    }
}

bool CellNavigator::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto *key = static_cast<QKeyEvent *>(event);
    // Arrows of the numeric keypad carry KeypadModifier; combinations such as Shift+Right go on to
    // the label.
    if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier) {
        return false;
    }
    for (qsizetype r = 0; r < m_cells.size(); ++r) {
        const qsizetype c = m_cells[r].indexOf(static_cast<QLabel *>(watched));
        if (c < 0) {
            continue;
        }
        QLabel *target = nullptr;
        switch (key->key()) {
        case Qt::Key_Up:
            target = next(r, c, -1, 0);
            break;
        case Qt::Key_Down:
            target = next(r, c, 1, 0);
            break;
        case Qt::Key_Left:
            target = next(r, c, 0, -1);
            break;
        case Qt::Key_Right:
            target = next(r, c, 0, 1);
            break;
        case Qt::Key_Home:
            // From column -1 the first cell looked at is 0; if 0 and 1 are hidden, 2 takes the
            // focus.
            target = next(r, -1, 0, 1);
            break;
        case Qt::Key_End:
            target = next(r, m_cells[r].size(), 0, -1);
            break;
        default:
            return false;
        }
        if (target) {
            target->setFocus(Qt::OtherFocusReason);
        }
        // At an edge the key does nothing, rather than scroll the view away.
        return true;
    }
    return false;
}

} // namespace ubrin
