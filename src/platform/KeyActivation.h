// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QObject;
class QWidget;

namespace ubrin {

/// Lets the keyboard do what a click on widget does: widget is reached with Tab, and Space,
/// Enter or Return run handler while it has the focus. The handler lives as long as context.
void activateByKeyboard(QWidget *widget, QObject *context, std::function<void()> handler);

} // namespace ubrin
