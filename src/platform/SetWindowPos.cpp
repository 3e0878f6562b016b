/*
 * Maps a small part of the classic call onto Qt: the stay-on-top flag first, then position and
 * size unless the flags exclude them.
 */
#include "SetWindowPos.h"

#include <QWidget>

namespace ubrin {

bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, unsigned flags)
{
    // The two accepted insertAfter values are markers, not widgets: compare them, never
    // dereference them.
    if (window == nullptr || (insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST)) {
        return false;
    }
    const bool topmost = insertAfter == HWND_TOPMOST;
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != topmost) {
        // Changing the flags of a shown window hides it: show it again as it was.
        const bool wasVisible = window->isVisible();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
        if (wasVisible) {
            if ((flags & SWP_NOACTIVATE) != 0) {
                window->setAttribute(Qt::WA_ShowWithoutActivating, true);
            }
            window->show();
            // The attribute is only wanted for the show() above; left set, it would keep later
            // shows from activating the window.
            window->setAttribute(Qt::WA_ShowWithoutActivating, false);
        }
    }
    if ((flags & SWP_NOMOVE) == 0) {
        window->move(x, y);
    }
    if ((flags & SWP_NOSIZE) == 0) {
        window->resize(cx, cy);
    }
    return true;
}

} // namespace ubrin
