// SPDX-License-Identifier: GPL-3.0-or-later
#include "Placement.h"

#include "X11Atoms.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <xcb/xcb.h>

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

/// The window manager's frame around window as the window manager states it (left, top, right,
/// bottom), or nothing while it has stated none. The toolkit's own idea of the frame can stay the
/// bare window long after the frame is drawn.
std::optional<QMargins> statedFrame(const QWidget &window)
{
    xcb_connection_t *connection = x11Connection();
    if (connection == nullptr || window.windowHandle() == nullptr) {
        return std::nullopt;
    }
    static const xcb_atom_t extents = atomNamed(connection, "_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        connection, 0, static_cast<xcb_window_t>(window.winId()), extents, XCB_ATOM_CARDINAL, 0, 4);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::optional<QMargins> frame;
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        std::array<std::uint32_t, 4> value{}; // left, right, top, bottom
        std::memcpy(value.data(), xcb_get_property_value(reply), sizeof value);
        frame = QMargins(static_cast<int>(value[0]), static_cast<int>(value[2]),
                         static_cast<int>(value[1]), static_cast<int>(value[3]));
    }
    std::free(reply);
    return frame;
}

/// The frame around window once it is known: as the window manager states it, else as the
/// toolkit sees it, which it trusts only once the frame holds the window (a frame being built
/// can be smaller: kwin's is 1 x 1 until it has sized it).
std::optional<QMargins> knownFrame(const QWidget &window)
{
    if (std::optional<QMargins> stated = statedFrame(window)) {
        return stated;
    }
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    if (frame.size() == client.size() || !frame.contains(client)) {
        return std::nullopt;
    }
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

/// Puts window's frame, of margins frame around it, centred in area. The window itself is
/// placed: the toolkit would place a frame it may not know yet.
/// Returns where the window itself is put.
QPoint placeCentred(QWidget &window, const QRect &area, const QMargins &frame)
{
    const QSize size = window.size().grownBy(frame);
    const QPoint corner = keptOnScreen(centredCorner(area, size), size, area.center());
    const QPoint client = corner + QPoint(frame.left(), frame.top());
    if (QWindow *handle = window.windowHandle()) {
        handle->setPosition(client);
    } else {
        window.move(corner);
    }
    return client;
}

/// The window manager draws its frame only once the window is shown: before that, a window
/// would be centred without it, half a title bar too high. This places the frame once more,
/// centred, as soon as its size is known, and again if the window manager let that move go,
/// then leaves.
class FrameCentring final : public QObject
{
public:
    FrameCentring(QWidget &window, QRect area) : QObject(&window), m_window(&window), m_area(area)
    {
        m_age.start();
        window.installEventFilter(this);
        // The frame can become known without an event of the window's: it is looked for too.
        auto *poll = new QTimer(this);
        poll->setInterval(pollMs);
        connect(poll, &QTimer::timeout, this, &FrameCentring::settle);
        poll->start();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::WindowActivate:
                settle();
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr int pollMs = 10;

    // How long the window manager may take to frame the window, and then to let it stand where
    // it was put: on a busy machine mutter took long enough that a 2-second wait from the
    // window's showing ran out first, and a message box stayed half a title bar too high.
    static constexpr qint64 frameWaitMs = 10000;
    static constexpr qint64 patienceMs = 2000;
    // A move the window manager has not made by then, it let go.
    static constexpr qint64 moveWaitMs = 250;
    static constexpr int maxPlacings = 4;

    void settle()
    {
        // A window manager that never states a frame, or a window the user already moves, is
        // left alone.
        const bool framed = m_framedAt.isValid();
        if (m_window.isNull() || (!framed && m_age.elapsed() > frameWaitMs) ||
            (framed && m_framedAt.elapsed() > patienceMs)) {
            deleteLater();
            return;
        }
        if (!m_window->isVisible()) {
            return;
        }
        const std::optional<QMargins> frame = knownFrame(*m_window);
        if (!frame) {
            return;
        }
        if (!framed) {
            m_framedAt.start();
        }
        // A window manager still taking the window in may drop a move: the frame is placed
        // again until the window stands where it was put, a few times at most.
        if (m_placed && m_window->geometry().topLeft() == *m_placed) {
            m_window->removeEventFilter(this);
            deleteLater();
            return;
        }
        if (m_placed && m_placedAt.elapsed() < moveWaitMs) {
            return;
        }
        if (m_placings == maxPlacings) {
            deleteLater();
            return;
        }
        ++m_placings;
        m_placed = placeCentred(*m_window, m_area, *frame);
        m_placedAt.start();
    }

    std::optional<QPoint> m_placed;
    QElapsedTimer m_placedAt;
    QElapsedTimer m_framedAt;
    int m_placings = 0;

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
    if (const std::optional<QMargins> frame = knownFrame(window)) {
        placeCentred(window, area, *frame);
        return;
    }
    // No frame yet: the window is placed by its own corner, with the owner's frame as the
    // likeliest one the window manager will draw. Placing by it now is what lasts: a busy window
    // manager may still be taking the window in when the frame comes, and then ignore a second
    // move.
    const QMargins guess = owner != nullptr ? knownFrame(*owner).value_or(QMargins()) : QMargins();
    const QSize size = window.size().grownBy(guess);
    window.move(keptOnScreen(centredCorner(area, size), size, area.center()) +
                QPoint(guess.left(), guess.top()));
    new FrameCentring(window, area);
}

} // namespace ubrin
