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

/// Every widget of the class named className (or of a class derived from it that has no role of
/// its own) is seen by the screen reader with role. Call it at every construction: the toolkit
/// forgets its factories with the application object that was running when they were installed.
void installRoleForClass(const char *className, QAccessible::Role role);

/// installRoleForClass for T, a QWidget class with Q_OBJECT.
template <typename T> void installRoleFor(QAccessible::Role role)
{
    installRoleForClass(T::staticMetaObject.className(), role);
}

} // namespace ubrin
