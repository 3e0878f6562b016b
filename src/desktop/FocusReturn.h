// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace ubrin {

/// While mainWindow is disabled by a window of ours (a message box, a secondary window), a click
/// on it gives it the keyboard on some desktops, where no key can reach anything. From then on
/// the keyboard goes back to the window that has it disabled.
void returnFocusFromDisabled(QWidget &mainWindow);

} // namespace ubrin
