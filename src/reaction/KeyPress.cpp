// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyPress.h"

#include "ReactionController.h"

namespace ubrin {

// Both functions judge a Qt key without keeping state: one maps it to a key code, the other
// decides from key, modifiers and text whether it counts as a typed character.
int virtualKeyOf(int qtKey)
{
    if (qtKey == Qt::Key_F1) {
        return ReactionController::VK_F1;
    }
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
        // Qt numbers these keys by their ASCII codes, so Key_A is already 65.
        return qtKey;
    }
    return 0;
}

bool typesCharacter(int qtKey, Qt::KeyboardModifiers modifiers, const QString &text)
{
    if (text.isEmpty() || qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) {
        return false;
    }
    const char16_t first = text.at(0).unicode();
    const bool control = first < 0x20 || first == 0x7f;
    if (!control) {
        return true;
    }
    // The character alone cannot decide: Ctrl+[ and Escape both give 0x1b, so the key is checked.
    switch (qtKey) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        return true;
    case Qt::Key_BracketLeft:
    case Qt::Key_Backslash:
    case Qt::Key_BracketRight:
        return modifiers.testFlag(Qt::ControlModifier);
    default:
        return modifiers.testFlag(Qt::ControlModifier) && qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z;
    }
}

} // namespace ubrin
