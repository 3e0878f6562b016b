#include "Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ubrin {

void centreOnOwner(QWidget &window, const QWidget *owner)
{
    QRect area;
    if (owner != nullptr && owner->isVisible() && !owner->isMinimized()) {
        area = owner->frameGeometry();
    } else if (QScreen *screen = owner != nullptr ? owner->screen() : window.screen()) {
        area = screen->availableGeometry();
    } else {
        return;
    }
    const QSize size = window.frameGeometry().size();
    window.move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

} // namespace ubrin
