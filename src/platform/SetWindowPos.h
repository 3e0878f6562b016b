#pragma once

class QWidget;

namespace ubrin {

// Our own small take on the classic call that keeps a window above the others.
using HWND = QWidget *;
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);
inline constexpr unsigned SWP_NOSIZE = 0x0001;
inline constexpr unsigned SWP_NOMOVE = 0x0002;
inline constexpr unsigned SWP_NOACTIVATE = 0x0010;
/// The flags every window of the program passes: only the Z order changes.
inline constexpr unsigned SWP_ZORDER_ONLY = SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;

/// Makes window topmost (HWND_TOPMOST) or not (HWND_NOTOPMOST) through the window manager's
/// stay-on-top hint. Moves and resizes too unless SWP_NOMOVE / SWP_NOSIZE are given. Returns
/// false when window is null or insertAfter is not one of the two values.
bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, unsigned flags);

/// The call as every load handler makes it.
inline void makeTopmost(HWND window)
{
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_ZORDER_ONLY);
}

} // namespace ubrin
