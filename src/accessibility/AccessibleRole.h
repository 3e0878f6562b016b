// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>

class QWidget;

namespace ubrin {

/// Makes the screen reader see widget with role, through the interface an accessibility factory
/// of ours builds for it. Call it from the constructor of the widget's class: an interface that
/// the toolkit built while the widget was still a plain QWidget under construction would keep
/// a plain widget's role for good, so it is dropped and built again.
void ensureAccessibleRole(QWidget &widget, QAccessible::Role role);

} // namespace ubrin
