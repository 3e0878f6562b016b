#include "Placement.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace ubrin {

namespace {

QPoint centredCorner(const QRect &area, const QSize &size)
{
    return area.topLeft() +
           QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
}

/// corner moved just enough for a frame of size to lie on the screen's free area that holds
/// the point at, when it would leave it; the top-left stays in view when the frame is larger.
QPoint keptOnScreen(QPoint corner, const QSize &size, const QPoint &at)
{
    const QScreen *screen = QGuiApplication::screenAt(at);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return corner;
    }
    const QRect free = screen->availableGeometry();
    corner.setX(std::max(std::min(corner.x(), free.right() + 1 - size.width()), free.left()));
    corner.setY(std::max(std::min(corner.y(), free.bottom() + 1 - size.height()), free.top()));
    return corner;
}

/// The window manager draws its frame only once the window is shown: before that, a window
/// would be centred without it, half a title bar too high. This places the frame once more,
/// centred, as soon as its size is known, then leaves.
class FrameCentring final : public QObject
{
public:
    FrameCentring(QWidget &window, QRect area) : QObject(&window), m_window(&window), m_area(area)
    {
        m_age.start();
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Paint:
            case QEvent::WindowActivate:
            case QEvent::UpdateRequest:
                settle();
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void settle()
    {
        // A window without a frame, or one the user already moves, is left alone.
        constexpr qint64 patienceMs = 2000;
        if (m_age.elapsed() > patienceMs) {
            deleteLater();
            return;
        }
        const QSize frame = m_window->frameGeometry().size();
        if (!m_window->isVisible() || frame == m_window->size()) {
            return;
        }
        m_window->removeEventFilter(this);
        m_window->move(keptOnScreen(centredCorner(m_area, frame), frame, m_area.center()));
        deleteLater();
    }

    QPointer<QWidget> m_window;
    QRect m_area;
    QElapsedTimer m_age;
};

} // namespace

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
    window.move(keptOnScreen(centredCorner(area, size), size, area.center()));
    if (size == window.size()) {
        new FrameCentring(window, area);
    }
}

} // namespace ubrin
