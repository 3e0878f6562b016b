// SPDX-License-Identifier: GPL-3.0-or-later
#include "Placement.h"
#include "X11TestMain.h"

#include <QTest>
#include <QWidget>

#include <array>
#include <cstdint>
#include <cstdlib>

#include <xcb/xcb.h>

using namespace ubrin;

namespace {

/// A window manager's part, played by hand on a display without one: it states a window's frame.
class FrameStater
{
public:
    FrameStater() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~FrameStater() { xcb_disconnect(m_connection); }
    FrameStater(const FrameStater &) = delete;
    FrameStater &operator=(const FrameStater &) = delete;

    /// _NET_FRAME_EXTENTS of window: left, right, top, bottom.
    void state(xcb_window_t window, const std::array<std::uint32_t, 4> &extents)
    {
        const char name[] = "_NET_FRAME_EXTENTS";
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        QVERIFY(reply != nullptr);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, reply->atom,
                            XCB_ATOM_CARDINAL, 32, 4, extents.data());
        std::free(reply);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection),
                                            nullptr)); // the server has it
    }

private:
    xcb_connection_t *m_connection;
};

} // namespace

class TestFrameCentring : public QObject
{
    Q_OBJECT

private slots:
    void aFrameStatedLateIsStillCentred();
};

// On a busy machine the window manager can take seconds to frame a window after it is shown.
void TestFrameCentring::aFrameStatedLateIsStillCentred()
{
    QWidget owner;
    owner.setGeometry(200, 150, 400, 300);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QWidget box(&owner, Qt::Dialog);
    box.resize(180, 70);
    centreOnOwner(box, &owner);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    QTest::qWait(3000);
    constexpr std::uint32_t left = 2, right = 2, top = 30, bottom = 2;
    FrameStater().state(static_cast<xcb_window_t>(box.winId()), {left, right, top, bottom});
    const QPoint centre = owner.frameGeometry().center();
    const auto frameCentre = [&] {
        return box.geometry().marginsAdded(QMargins(left, top, right, bottom)).center();
    };
    QTRY_VERIFY_WITH_TIMEOUT((frameCentre() - centre).manhattanLength() <= 1, 5000);
}

int main(int argc, char *argv[])
{
    return ubrin::x11test::run<TestFrameCentring>(argc, argv);
}

#include "tst_framecentring.moc"
