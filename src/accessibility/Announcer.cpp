// SPDX-License-Identifier: GPL-3.0-or-later
#include "Announcer.h"

#include "AccessibleRole.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace ubrin {

namespace {

QAccessibleInterface *notificationFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(Announcer::staticMetaObject.className()) && object &&
        object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Notification);
    }
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget *parent) : QWidget(parent)
{
    // At every construction: the factories are forgotten with the application object.
    QAccessible::installFactory(notificationFactory);
    setObjectName(QStringLiteral("Announcer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
    ensureAccessibleRole(*this, QAccessible::Notification);
}

void Announcer::announce(const QString &text)
{
    if (text.isEmpty()) {
        return;
    }
    m_last = text;
    // Hidden first, so that the same text twice is shown, and spoken, twice.
    hide();
    setAccessibleName(text);
    show();
}

} // namespace ubrin
