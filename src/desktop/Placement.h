// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace ubrin {

/// Moves window so that it is centred on owner, or on the screen when owner is null, hidden or
/// minimised.
void centreOnOwner(QWidget &window, const QWidget *owner);

} // namespace ubrin
