// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace ubrin {

// Our own small take on the classic call that keeps a window above the others.
using HWND = QWidget *;
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline constexpr unsigned SWP_NOSIZE = 0x0001;
inline constexpr unsigned SWP_NOMOVE = 0x0002;
inline constexpr unsigned SWP_NOACTIVATE = 0x0010;
/// The flags every window of the program passes: only the Z order changes.
inline constexpr unsigned SWP_ZORDER_ONLY = SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;

/// Makes window topmost (HWND_TOPMOST) through the window manager's stay-on-top hint. Only the Z
/// order changes, as every caller asks with SWP_ZORDER_ONLY: the position and size are left
/// alone. Returns false when window is null or insertAfter is not HWND_TOPMOST.
bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, unsigned flags);

/// The call as every load handler makes it.
inline void makeTopmost(HWND window)
{
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_ZORDER_ONLY);
}

} // namespace ubrin
