// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace ubrin {

/// Tells an X11 window manager that the window offers neither minimise nor maximise: the Motif
/// hints name its functions (move, and close when it has a close button) instead of leaving them
/// all allowed, as the toolkit does for a window without a close button. Call after the window's
/// flags are final and before it is mapped; elsewhere than on X11 it does nothing.
void forbidMinimiseMaximise(QWidget &window);

} // namespace ubrin
