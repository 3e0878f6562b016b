// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace ubrin {

/// Keeps the look of a window and its controls when the whole window is disabled: it takes no
/// input then, but shows its controls as they are, as a disabled window of the classic desktop
/// does. A control disabled in its own right (a greyed button, a greyed top menu) still looks
/// disabled. Call once the window's controls and menus are built.
void keepLookWhenDisabled(QWidget &window);

} // namespace ubrin
