// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowActivation.h"

#include "X11Atoms.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

namespace ubrin {

namespace {

// A predefined atom, so that asking for the time needs no round trip to intern a name: a
// zero-length append to it on our own window changes nothing anyone reads.
constexpr xcb_atom_t timeProbe = XCB_ATOM_CUT_BUFFER7;
// EWMH: the request comes from an application, which the window manager weighs against the
// user's last input by its time.
constexpr std::uint32_t fromApplication = 1;
// Should the server's answer never come, Qt's own activation follows all the same.
constexpr int answerPatienceMs = 1000;

xcb_window_t rootOf(xcb_connection_t *connection)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem > 0 ? screens.data->root : xcb_window_t{XCB_NONE};
}

xcb_atom_t activeWindowAtom(xcb_connection_t *connection)
{
    static const xcb_atom_t atom = atomNamed(connection, "_NET_ACTIVE_WINDOW");
    return atom;
}

/// A CARDINAL property of window, or nothing when it is not set.
std::optional<std::uint32_t> cardinalOf(xcb_connection_t *connection, xcb_window_t window,
                                        xcb_atom_t property)
{
    if (property == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, property, XCB_ATOM_CARDINAL, 0, 1);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::optional<std::uint32_t> value;
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
        value = *static_cast<const std::uint32_t *>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return value;
}

void sendToRoot(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t type,
                std::array<std::uint32_t, 3> data)
{
    const xcb_window_t root = rootOf(connection);
    if (type == XCB_ATOM_NONE || root == XCB_NONE) {
        return;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    for (std::size_t i = 0; i < data.size(); ++i) {
        event.data.data32[i] = data[i];
    }
    std::array<char, sizeof event> bytes{};
    std::memcpy(bytes.data(), &event, sizeof event);
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   bytes.data());
}

/// Brings window to the desktop the user is on, when it is on another: KDE un-minimises a
/// window on its own desktop and leaves the user where they are, the window out of sight and
/// without the keyboard. GNOME would switch desktops; this saves it that. A window on every
/// desktop stays so.
void bringToCurrentDesktop(xcb_connection_t *connection, xcb_window_t window)
{
    static const xcb_atom_t currentDesktop = atomNamed(connection, "_NET_CURRENT_DESKTOP");
    static const xcb_atom_t wmDesktop = atomNamed(connection, "_NET_WM_DESKTOP");
    constexpr std::uint32_t everyDesktop = 0xFFFFFFFF;
    const std::optional<std::uint32_t> current =
        cardinalOf(connection, rootOf(connection), currentDesktop);
    const std::optional<std::uint32_t> own = cardinalOf(connection, window, wmDesktop);
    if (!current || !own || *own == *current || *own == everyDesktop) {
        return;
    }
    sendToRoot(connection, window, wmDesktop, {*current, fromApplication, 0});
}

void sendActivation(xcb_connection_t *connection, xcb_window_t window, xcb_timestamp_t time)
{
    QWindow *focus = QGuiApplication::focusWindow();
    sendToRoot(connection, window, activeWindowAtom(connection),
               {fromApplication, time,
                focus != nullptr ? static_cast<std::uint32_t>(focus->winId()) : 0U});
    xcb_flush(connection);
}

/// The windows waiting for the server's time, and what each does once it has it.
class PendingActivations final : public QObject, public QAbstractNativeEventFilter
{
public:
    /// One per application, which owns it: the filter leaves with the application.
    static PendingActivations &instance()
    {
        static QPointer<PendingActivations> pending;
        if (pending.isNull()) {
            pending = new PendingActivations(qGuiApp);
            qGuiApp->installNativeEventFilter(pending);
        }
        return *pending;
    }

    void ask(QWidget &window, bool restore)
    {
        xcb_connection_t *connection = x11Connection();
        const auto id = static_cast<xcb_window_t>(window.winId());
        for (Pending &pending : m_pending) {
            if (pending.id == id) {
                pending.restore = pending.restore || restore;
                return;
            }
        }
        m_pending.push_back(Pending{id, &window, restore});
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, timeProbe, XCB_ATOM_INTEGER, 32,
                            0, nullptr);
        xcb_flush(connection);
        QTimer::singleShot(answerPatienceMs, &window, [this, id] { giveUp(id); });
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || m_pending.empty()) {
            return false;
        }
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7FU) != XCB_PROPERTY_NOTIFY) {
            return false;
        }
        const auto *notify = static_cast<const xcb_property_notify_event_t *>(message);
        if (notify->atom != timeProbe) {
            return false;
        }
        if (std::optional<Pending> pending = take(notify->window)) {
            const xcb_timestamp_t time = notify->time;
            // Widgets change state outside the native event handling.
            QTimer::singleShot(0, qGuiApp, [pending = *pending, time] {
                if (pending.window.isNull()) {
                    return;
                }
                xcb_connection_t *connection = x11Connection();
                // The tone is under way by now: a round trip here costs the user nothing, as
                // the press is timed by the server's stamp.
                if (connection != nullptr && pending.restore) {
                    bringToCurrentDesktop(connection, pending.id);
                }
                if (pending.restore && pending.window->isMinimized()) {
                    pending.window->showNormal();
                }
                if (connection != nullptr) {
                    sendActivation(connection, pending.id, time);
                }
            });
        }
        return false;
    }

private:
    struct Pending
    {
        xcb_window_t id;
        QPointer<QWidget> window;
        bool restore;
    };

    std::optional<Pending> take(xcb_window_t id)
    {
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            if (it->id == id) {
                Pending found = *it;
                m_pending.erase(it);
                return found;
            }
        }
        return std::nullopt;
    }

    void giveUp(xcb_window_t id)
    {
        std::optional<Pending> pending = take(id);
        if (!pending || pending->window.isNull()) {
            return;
        }
        if (xcb_connection_t *connection = x11Connection();
            connection != nullptr && pending->restore) {
            bringToCurrentDesktop(connection, pending->id);
            xcb_flush(connection);
        }
        if (pending->restore && pending->window->isMinimized()) {
            pending->window->showNormal();
        }
        pending->window->activateWindow();
    }

    using QObject::QObject;

    std::vector<Pending> m_pending;
};

void activate(QWidget &window, bool restore)
{
    if (x11Connection() == nullptr || !window.isWindow() || window.windowHandle() == nullptr) {
        // Elsewhere the toolkit's own request is all a client can do.
        if (restore) {
            window.showNormal();
        }
        window.activateWindow();
        return;
    }
    PendingActivations::instance().ask(window, restore);
}

} // namespace

void restoreAndActivate(QWidget &window)
{
    activate(window, true);
}

void activateAtServerTime(QWidget &window)
{
    activate(window, false);
}

} // namespace ubrin
