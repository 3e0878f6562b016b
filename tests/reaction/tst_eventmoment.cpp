// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventMoment.h"

#include <QTest>

using namespace ubrin;
using namespace std::chrono_literals;

// Checks how eventMoment() joins the moment an event was handled, in microseconds, with the
// event's own 32-bit millisecond stamp. The expected result is the end of the stamp's millisecond,
// but never later than the handler's moment. A stamp ahead of the handler or more than a minute
// old is taken as another clock's, and the handler's moment stands.
Q_DECLARE_METATYPE(std::chrono::microseconds)

namespace {

TimePoint at(std::chrono::microseconds sinceBoot)
{
    return TimePoint(sinceBoot);
}

} // namespace

class EventMomentTest : public QObject
{
    Q_OBJECT
private slots:
    void moment_data()
    {
        QTest::addColumn<std::chrono::microseconds>("handled");
        QTest::addColumn<quint32>("stampMs");
        QTest::addColumn<std::chrono::microseconds>("expected");
        // Handled 5000.300 ms after boot.
        const auto handled = 5'000'300us;
        // The stamp's millisecond ends at 5001.000 ms, after the handler's 5000.300, so the
        // handler's moment is the earlier one.
        QTest::newRow("same millisecond: the handler's moment") << handled << 5000u << handled;
        QTest::newRow("at the end of the stamp's millisecond")
            << 5'000'000us << 4999u << std::chrono::microseconds(5'000'000us);
        QTest::newRow("0.3 ms past its end: the end")
            << handled << 4999u << std::chrono::microseconds(5'000'000us);
        QTest::newRow("held up 222 ms: the stamp's millisecond")
            << 5'222'400us << 5000u << std::chrono::microseconds(5'001'000us);
        // 65000 - 5000 is exactly 60000 ms, the last age accepted; the next row's 60001 is
        // refused.
        QTest::newRow("a minute late: still ours")
            << 65'000'300us << 5000u << std::chrono::microseconds(5'001'000us);
        QTest::newRow("older than a minute: another clock")
            << 65'001'300us << 5000u << std::chrono::microseconds(65'001'300us);
        QTest::newRow("ahead of the handler: another clock") << handled << 5002u << handled;
        QTest::newRow("zero stamp after 10 s: another clock")
            << 10'000'000'000us << 0u << std::chrono::microseconds(10'000'000'000us);
        // 2^32 ms after boot the stamp starts again from 0.
        const auto wrapped = 4'294'967'296'000us + 2'500us;
        // The stamp is 2^32 - 6 and the handler's millisecond is 2^32 + 2, so the event is 8 ms
        // old. Its millisecond ends at 2^32 - 5.
        QTest::newRow("across the stamp's wrap")
            << wrapped << 4'294'967'290u
            << std::chrono::microseconds(4'294'967'296'000us - 5'000us);
    }

    void moment()
    {
        QFETCH(std::chrono::microseconds, handled);
        QFETCH(quint32, stampMs);
        QFETCH(std::chrono::microseconds, expected);
        QCOMPARE(eventMoment(at(handled), stampMs), at(expected));
    }
};

QTEST_GUILESS_MAIN(EventMomentTest)
#include "tst_eventmoment.moc"
