// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace ubrin {

/// The program's title, the caption of every message box.
inline constexpr const char16_t *applicationTitle = u"Ubrin Test";

/// A modal message: the text, one OK button, no icon, the title "Ubrin Test". Returns when the
/// user presses OK.
void MsgBox(const QString &text, QWidget *parent = nullptr);

/// The least width of a message box's window for its title to show in full in a title bar.
int messageBoxMinimumWidth(const QString &title);

/// Tests see the messages here instead of a modal box. An empty function restores the box.
void setMessageBoxHandlerForTesting(std::function<void(const QString &)> handler);

} // namespace ubrin
