// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowActivation.h"
#include "X11TestMain.h"

#include <QAbstractNativeEventFilter>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

using namespace ubrin;

namespace {

struct FreeDeleter
{
    void operator()(void *pointer) const { std::free(pointer); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

/// Another client on the display, as a window manager or a pager: it sees the requests sent to
/// the root window and can read the server's time.
class Observer
{
public:
    Observer() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const std::uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &rootMask);
        m_window = xcb_generate_id(m_connection);
        const std::uint32_t ownMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &ownMask);
        m_activeWindow = atom("_NET_ACTIVE_WINDOW");
        m_wmDesktop = atom("_NET_WM_DESKTOP");
        xcb_flush(m_connection);
    }
    ~Observer() { xcb_disconnect(m_connection); }
    Observer(const Observer &) = delete;
    Observer &operator=(const Observer &) = delete;

    /// The server's time now, read back from a property change of the observer's own.
    xcb_timestamp_t serverTime()
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, XCB_ATOM_CUT_BUFFER0,
                            XCB_ATOM_INTEGER, 32, 0, nullptr);
        xcb_flush(m_connection);
        for (;;) {
            XcbReply<xcb_generic_event_t> event(xcb_wait_for_event(m_connection));
            if (!event) {
                return 0;
            }
            if ((event->response_type & 0x7FU) == XCB_PROPERTY_NOTIFY) {
                const auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event.get());
                if (notify->window == m_window) {
                    return notify->time;
                }
            }
            keep(event.get());
        }
    }

    /// Sets a CARDINAL property, as a window manager keeps the desktops; on the root window
    /// when window is none.
    void setCardinal(xcb_window_t window, const char *name, std::uint32_t value)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE,
                            window == XCB_NONE ? m_root : window, atom(name), XCB_ATOM_CARDINAL, 32,
                            1, &value);
        xcb_flush(m_connection);
        serverTime(); // done once the server has answered after it
    }

    /// The requests to move window to a desktop, and whether each came before the activation.
    std::vector<std::pair<std::uint32_t, bool>> desktopRequestsOf(xcb_window_t window)
    {
        activationOf(window);
        std::vector<std::pair<std::uint32_t, bool>> requests;
        for (const auto &[message, beforeActivation] : m_desktopRequests) {
            if (message.window == window) {
                requests.emplace_back(message.data.data32[0], beforeActivation);
            }
        }
        return requests;
    }

    /// The last activation request for window seen so far.
    std::optional<xcb_client_message_event_t> activationOf(xcb_window_t window)
    {
        while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) {
            keep(event.get());
        }
        if (m_seen && m_seen->window == window) {
            return m_seen;
        }
        return std::nullopt;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    void keep(const xcb_generic_event_t *event)
    {
        if ((event->response_type & 0x7FU) != XCB_CLIENT_MESSAGE) {
            return;
        }
        xcb_client_message_event_t message{};
        std::memcpy(&message, event, sizeof message);
        if (message.type == m_activeWindow) {
            m_seen = message;
        } else if (message.type == m_wmDesktop) {
            m_desktopRequests.emplace_back(message, !m_seen.has_value());
        }
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_activeWindow = XCB_ATOM_NONE;
    xcb_atom_t m_wmDesktop = XCB_ATOM_NONE;
    std::optional<xcb_client_message_event_t> m_seen;
    std::vector<std::pair<xcb_client_message_event_t, bool>> m_desktopRequests;
};

/// The program's window, mapped, then minimised as the user leaves it.
bool shownThenMinimised(QWidget &window)
{
    window.resize(120, 80);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return false;
    }
    window.showMinimized();
    return QTest::qWaitFor([&window] { return window.isMinimized(); });
}

/// Swallows the server's answer to the program's time probe, as a server or a link that lost it.
class LostAnswer final : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7FU) != XCB_PROPERTY_NOTIFY) {
            return false;
        }
        const bool probe =
            static_cast<const xcb_property_notify_event_t *>(message)->atom == XCB_ATOM_CUT_BUFFER7;
        swallowed += probe;
        return probe;
    }
    int swallowed = 0;
};

} // namespace

/// The activation at the beep on X11, seen from the window manager's side.
class TestWindowActivation : public QObject
{
    Q_OBJECT
private slots:
    void carriesTheServersTimeOfNow_data();
    void carriesTheServersTimeOfNow();
    void askedTwiceRestoresIfEitherAsked_data();
    void askedTwiceRestoresIfEitherAsked();
    void anAnswerThatNeverComesStillRestores();
    void comesToTheDesktopTheUserIsOn_data();
    void comesToTheDesktopTheUserIsOn();
};

void TestWindowActivation::carriesTheServersTimeOfNow_data()
{
    QTest::addColumn<bool>("restore");
    QTest::newRow("back from minimised") << true;
    QTest::newRow("keyboard only") << false;
}

void TestWindowActivation::carriesTheServersTimeOfNow()
{
    QFETCH(bool, restore);
    Observer observer;
    QWidget window;
    window.resize(120, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (restore) {
        window.showMinimized();
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    // The user works in another program meanwhile: no event of the program's is newer than this.
    QTest::qWait(50);
    const xcb_timestamp_t userWorkedAt = observer.serverTime();
    QVERIFY(userWorkedAt != 0);

    restore ? restoreAndActivate(window) : activateAtServerTime(window);
    // Nothing waits for the server inside the call: the request follows from the event loop.
    QVERIFY(!observer.activationOf(id));

    std::optional<xcb_client_message_event_t> request;
    QTRY_VERIFY((request = observer.activationOf(id)).has_value());
    QCOMPARE(request->format, std::uint8_t{32});
    QCOMPARE(request->data.data32[0], std::uint32_t{1}); // from an application
    const xcb_timestamp_t stamped = request->data.data32[1];
    QVERIFY2(
        stamped >= userWorkedAt,
        qPrintable(QStringLiteral("stamped %1, the user at %2").arg(stamped).arg(userWorkedAt)));
    if (restore) {
        QVERIFY(!window.isMinimized());
    }
}

void TestWindowActivation::askedTwiceRestoresIfEitherAsked_data()
{
    QTest::addColumn<bool>("restoreFirst");
    QTest::newRow("restore, then keyboard") << true;
    QTest::newRow("keyboard, then restore") << false;
}

void TestWindowActivation::askedTwiceRestoresIfEitherAsked()
{
    QFETCH(bool, restoreFirst);
    Observer observer;
    QWidget window;
    QVERIFY(shownThenMinimised(window));
    const auto id = static_cast<xcb_window_t>(window.winId());

    // Both before the server's answer: one request, and the window comes back.
    if (restoreFirst) {
        restoreAndActivate(window);
        activateAtServerTime(window);
    } else {
        activateAtServerTime(window);
        restoreAndActivate(window);
    }
    QTRY_VERIFY(observer.activationOf(id).has_value());
    QTRY_VERIFY(!window.isMinimized());
}

void TestWindowActivation::anAnswerThatNeverComesStillRestores()
{
    Observer observer;
    QWidget window;
    QVERIFY(shownThenMinimised(window));
    LostAnswer lost;
    qApp->installNativeEventFilter(&lost);

    restoreAndActivate(window);
    QTRY_COMPARE(lost.swallowed, 1);
    QVERIFY(window.isMinimized());
    // After a second the program stops waiting and asks the toolkit for the window back.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isMinimized(), 10000);
    qApp->removeNativeEventFilter(&lost);
}

void TestWindowActivation::comesToTheDesktopTheUserIsOn_data()
{
    QTest::addColumn<std::uint32_t>("windowDesktop");
    QTest::addColumn<bool>("moved");
    QTest::newRow("left on the first desktop") << std::uint32_t{0} << true;
    QTest::newRow("on the user's desktop already") << std::uint32_t{1} << false;
    QTest::newRow("on every desktop") << std::uint32_t{0xFFFFFFFF} << false;
}

void TestWindowActivation::comesToTheDesktopTheUserIsOn()
{
    QFETCH(std::uint32_t, windowDesktop);
    QFETCH(bool, moved);
    Observer observer;
    QWidget window;
    QVERIFY(shownThenMinimised(window));
    const auto id = static_cast<xcb_window_t>(window.winId());
    // Where a window manager says the user and the window are: the user went to desktop 2.
    observer.setCardinal(XCB_NONE, "_NET_CURRENT_DESKTOP", 1);
    observer.setCardinal(id, "_NET_WM_DESKTOP", windowDesktop);

    restoreAndActivate(window);
    QTRY_VERIFY(observer.activationOf(id).has_value());
    using Requests = std::vector<std::pair<std::uint32_t, bool>>;
    // Asked to come to desktop 2 first, then for the keyboard.
    const Requests expected = moved ? Requests{{1, true}} : Requests{};
    QVERIFY(observer.desktopRequestsOf(id) == expected);
    observer.setCardinal(XCB_NONE, "_NET_CURRENT_DESKTOP", 0);
}

int main(int argc, char *argv[])
{
    return ubrin::x11test::run<TestWindowActivation>(argc, argv);
}

#include "tst_windowactivation.moc"
