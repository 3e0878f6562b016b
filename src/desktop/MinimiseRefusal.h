// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace ubrin {

/// Some window managers offer minimise on any window whatever its hints say, and hide the owner
/// with it. A minimised secondary window or message box has no taskbar entry, and the disabled
/// main window refuses every input and its close: the program would look frozen. This brings
/// window back, its owner first, and gives it the keyboard; call it when window's state changes.
void undoMinimise(QWidget &window);

/// Calls undoMinimise whenever window is minimised, for windows whose class is not ours; and
/// refuses its owner's minimise as refuseOwnerMinimise does.
void refuseMinimise(QWidget &window);

/// While window is shown, a minimise of owner is undone too: some window managers (KDE's)
/// minimise a disabled owner alone, leaving its box or secondary window up over nothing, and
/// the owner in the task bar once the box is gone. Both come back, window over owner with the
/// keyboard. Lasts as long as window.
void refuseOwnerMinimise(QWidget &window, QWidget &owner);

} // namespace ubrin
