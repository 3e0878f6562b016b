// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QObject;
class QWidget;

namespace ubrin {

/// Runs handler on a click of widget: the left button pressed and released over it, as a
/// label's or a frame's Click event. The handler lives as long as context.
void onClick(QWidget *widget, QObject *context, std::function<void()> handler);

} // namespace ubrin
