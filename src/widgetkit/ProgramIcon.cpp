// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramIcon.h"

#include <QCursor>
#include <QIcon>
#include <QPixmap>

// The resources live in this static library: register them before the first use.
static void registerIconResources()
{
    // The initialiser of a function-local static runs once, at the first call, so each picture
    // function can call this freely. The function stays outside the namespace because
    // Q_INIT_RESOURCE does not work inside one.
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)registered;
}

namespace ubrin {

QIcon programIcon()
{
    registerIconResources();
    QIcon icon;
    icon.addFile(QStringLiteral(":/ubrin/icons/ubrin-test-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/ubrin/icons/ubrin-test-48.png"), QSize(48, 48));
    return icon;
}

QIcon blankIcon()
{
    QPixmap blank(16, 16);
    // A new QPixmap starts with undefined contents, so without the fill the icon could show
    // garbage.
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

QPixmap winePicture()
{
    registerIconResources();
    return QPixmap(QStringLiteral(":/ubrin/icons/ubrin-test-48.png"));
}

QCursor pointingHandCursor()
{
    registerIconResources();
    return QCursor(QPixmap(QStringLiteral(":/ubrin/icons/pointing-hand-32.png")), pointingHandHotX,
                   pointingHandHotY);
}

} // namespace ubrin
