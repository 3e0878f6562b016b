// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCursor;
class QIcon;
class QPixmap;

namespace ubrin {

/// The program's icon, 16 and 48 pixels: a tilted glass of red wine on black.
QIcon programIcon();

/// A window without an icon: a blank 16-pixel one. Given no icon at all, window managers show
/// the program's, from its other windows.
QIcon blankIcon();

/// The same glass as a 48 × 48 picture, for the About window.
QPixmap winePicture();

/// The pointer over the mail link: a 32 × 32 hand pointing up, its hot spot at the fingertip.
QCursor pointingHandCursor();

/// Where the fingertip of pointingHandCursor() is.
inline constexpr int pointingHandHotX = 11;
inline constexpr int pointingHandHotY = 1;

} // namespace ubrin
