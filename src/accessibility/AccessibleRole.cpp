// SPDX-License-Identifier: GPL-3.0-or-later
#include "AccessibleRole.h"

#include <QWidget>

namespace ubrin {

void ensureAccessibleRole(QWidget &widget, QAccessible::Role role)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&widget);
    if (iface && iface->role() != role) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
        QAccessible::queryAccessibleInterface(&widget);
    }
}

} // namespace ubrin
