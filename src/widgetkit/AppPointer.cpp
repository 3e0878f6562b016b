// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppPointer.h"

#include <QApplication>
#include <QCursor>

namespace ubrin {

namespace {
// Remembers the pointer now shown, so that setAppPointer pushes at most one override cursor and
// restores only after its own push, ignoring repeated requests.
AppPointer current = AppPointer::Default;
}

void setAppPointer(AppPointer pointer)
{
    if (pointer == current) {
        return;
    }
    if (pointer == AppPointer::Hourglass) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else {
        QApplication::restoreOverrideCursor();
    }
    current = pointer;
}

} // namespace ubrin
