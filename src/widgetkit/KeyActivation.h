// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>

#include <functional>

class QObject;
class QWidget;

namespace ubrin {

/// Lets the keyboard and a screen reader do what a click on widget does: widget is reached with
/// Tab, and Space, Enter or Return run handler while it has the focus. A screen reader sees it
/// with role (a link, a push button) and a press action that runs handler, so that it says
/// what the widget is and that it can be activated. The handler lives as long as context.
void activateByKeyboard(QWidget *widget, QObject *context, std::function<void()> handler,
                        QAccessible::Role role = QAccessible::PushButton);

} // namespace ubrin
