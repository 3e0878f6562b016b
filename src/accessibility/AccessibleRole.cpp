// SPDX-License-Identifier: GPL-3.0-or-later
#include "AccessibleRole.h"

#include <QAccessibleWidget>
#include <QByteArray>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace ubrin {

namespace {

/// The classes given a role, on the thread of the widgets, which is the only one asking.
std::vector<std::pair<QByteArray, QAccessible::Role>> &rolesByClass()
{
    static std::vector<std::pair<QByteArray, QAccessible::Role>> roles;
    return roles;
}

/// The one accessibility factory for the classes given a role: the toolkit asks it for the
/// object's own class first, then for each base class in turn.
QAccessibleInterface *roleFactory(const QString &className, QObject *object)
{
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    for (const auto &[name, role] : rolesByClass()) {
        if (className == QLatin1String(name)) {
            return new QAccessibleWidget(static_cast<QWidget *>(object), role);
        }
    }
    return nullptr;
}

} // namespace

void ensureAccessibleRole(QWidget &widget, QAccessible::Role role)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&widget);
    if (iface && iface->role() != role) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
        QAccessible::queryAccessibleInterface(&widget);
    }
}

void installRoleForClass(const char *className, QAccessible::Role role)
{
    auto &roles = rolesByClass();
    const QByteArray name(className);
    auto known = std::find_if(roles.begin(), roles.end(),
                              [&name](const auto &entry) { return entry.first == name; });
    if (known == roles.end()) {
        roles.emplace_back(name, role);
    } else {
        known->second = role;
    }
    QAccessible::installFactory(roleFactory);
}

} // namespace ubrin
