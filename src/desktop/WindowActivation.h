// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace ubrin {

/// Brings window back from minimised and gives it the keyboard, also on desktops that refuse an
/// activation stamped older than the user's last input elsewhere (GNOME, KDE): on X11 the
/// request carries a time fresh from the server. Returns at once without waiting for the
/// server: the activation follows from the event loop when the server's time arrives, a round
/// trip later.
void restoreAndActivate(QWidget &window);

/// Gives window the keyboard the same way, without changing its state.
void activateAtServerTime(QWidget &window);

} // namespace ubrin
