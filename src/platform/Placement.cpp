#include "Placement.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace ubrin {

namespace {

QPoint centredCorner(const QRect &area, const QSize &size)
{
    return area.topLeft() +
           QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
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
        // While the window manager takes the window in, Qt may read a frame smaller than the
        // window (1 × 1 is seen): no frame yet either.
        const QSize frame = m_window->frameGeometry().size();
        const QSize size = m_window->size();
        if (!m_window->isVisible() || frame == size || frame.width() < size.width() ||
            frame.height() < size.height()) {
            return;
        }
        m_window->removeEventFilter(this);
        m_window->move(centredCorner(m_area, frame));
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
    if (size != window.size()) {
        window.move(centredCorner(area, size));
        return;
    }
    // No frame yet: the window is placed by its own corner. The owner's frame is the likeliest
    // the window manager will draw, and placing by it now is what lasts: a busy window manager
    // may still be taking the window in when the frame comes, and then ignore a second move.
    QMargins frame;
    if (owner != nullptr && owner->frameGeometry().size() != owner->size()) {
        const QRect outer = owner->frameGeometry();
        const QRect inner = owner->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    window.move(centredCorner(area, size.grownBy(frame)) + QPoint(frame.left(), frame.top()));
    new FrameCentring(window, area);
}

} // namespace ubrin
