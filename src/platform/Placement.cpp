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

/// Whether the window manager's frame around window is known: a frame being built can be smaller
/// than the window (kwin's is 1 x 1 until it has sized it), and none is there before it maps.
bool frameKnown(const QWidget &window)
{
    const QSize frame = window.frameGeometry().size();
    const QSize client = window.size();
    return frame != client && frame.width() >= client.width() && frame.height() >= client.height();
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
        if (!m_window->isVisible() || !frameKnown(*m_window)) {
            return;
        }
        m_window->removeEventFilter(this);
        m_window->move(centredCorner(m_area, m_window->frameGeometry().size()));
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
    const bool known = frameKnown(window);
    window.move(centredCorner(area, known ? window.frameGeometry().size() : window.size()));
    if (!known) {
        new FrameCentring(window, area);
    }
}

} // namespace ubrin
