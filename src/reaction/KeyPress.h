// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <Qt>

namespace ubrin {

/// The classic key code of a key: 112 for F1, the upper-case letter or digit for those, 0 for
/// any other.
int virtualKeyOf(int qtKey);

/// Whether a key press types a character that starts or stops a test: any printable one, and
/// the control characters of Backspace, Tab, Escape and Ctrl with a letter or [ \ ]. Other keys
/// that X11 gives a control character (Delete's DEL) type none; Enter is the Start button's.
bool typesCharacter(int qtKey, Qt::KeyboardModifiers modifiers, const QString &text);

} // namespace ubrin
