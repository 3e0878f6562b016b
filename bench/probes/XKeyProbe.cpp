// SPDX-License-Identifier: GPL-3.0-or-later
// Where a press waits between the X server and the program: every key press, as the program's
// user-interface thread takes it from Qt's event queue, is printed with the server's own stamp
//   bench-xkey stamp_ms=N seen_us=N
// (the stamp in milliseconds of CLOCK_MONOTONIC, seen in microseconds of the same clock).

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>

namespace {

class XKeyProbe final : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto seen = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
            const auto *press = static_cast<const xcb_key_press_event_t *>(message);
            std::fprintf(stderr, "bench-xkey stamp_ms=%u seen_us=%lld\n", press->time,
                         static_cast<long long>(seen.count()));
        }
        return false;
    }
};

void installXKeyProbe()
{
    static XKeyProbe probe;
    QCoreApplication::instance()->installNativeEventFilter(&probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installXKeyProbe)
