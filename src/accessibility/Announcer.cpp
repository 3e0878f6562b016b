// SPDX-License-Identifier: GPL-3.0-or-later
#include "Announcer.h"

#include "AccessibleRole.h"

#include <QAccessible>

namespace ubrin {

Announcer::Announcer(QWidget *parent) : QWidget(parent)
{
    installRoleFor<Announcer>(QAccessible::Notification);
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
