// SPDX-License-Identifier: GPL-3.0-or-later
#include "SetWindowPos.h"

#include <QWidget>

namespace ubrin {

bool SetWindowPos(HWND window, HWND insertAfter, int, int, int, int, unsigned flags)
{
    if (window == nullptr || insertAfter != HWND_TOPMOST) {
        return false;
    }
    if (!window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        // Changing the flags of a shown window hides it: show it again as it was.
        const bool wasVisible = window->isVisible();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (wasVisible) {
            window->setAttribute(Qt::WA_ShowWithoutActivating, (flags & SWP_NOACTIVATE) != 0);
            window->show();
            window->setAttribute(Qt::WA_ShowWithoutActivating, false);
        }
    }
    return true;
}

} // namespace ubrin
