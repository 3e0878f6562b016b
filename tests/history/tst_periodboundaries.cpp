// SPDX-License-Identifier: GPL-3.0-or-later
// The periods at their edges, as they are lived in France: an attempt a few minutes either side
// of midnight, local time, is on the day the user saw on their clock, whatever the UTC date.
#include "Attempt.h"
#include "Figures.h"
#include "StatsReport.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

#include <ctime>

using namespace ubrin::history;

namespace {

/// An attempt that ended at that local time in Paris (UTC+1 in winter, UTC+2 in summer).
Attempt madeInParis(const QDateTime &local)
{
    const QDateTime paris(local.date(), local.time(), QTimeZone("Europe/Paris"));
    Attempt a;
    a.whenMs = paris.toMSecsSinceEpoch();
    a.offsetS = paris.offsetFromUtc();
    a.delayMs = 250.0;
    return a;
}

qint64 dayOf(const QDate &date)
{
    return QDate(1970, 1, 1).daysTo(date);
}

/// Today as the C library sees it in the time zone tz, from the clock now.
qint64 todayIn(const char *tz)
{
    qputenv("TZ", tz);
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return dayOf(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
}

} // namespace

class PeriodBoundariesTest : public QObject
{
    Q_OBJECT
private slots:
    void periodsEndAtLocalMidnight_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDateTime>("made");
        QTest::addColumn<bool>("taken");
        const QDate today(2027, 1, 15);
        const QDate summer(2027, 7, 15);
        const auto at = [](QDate day, int h, int m) { return QDateTime(day, QTime(h, m)); };
        using P = Period;
        // 00:30 in Paris is 23:30 UTC the day before: still today.
        QTest::newRow("today, just after midnight")
            << int(P::Today) << today << at(today, 0, 30) << true;
        QTest::newRow("today, last minute") << int(P::Today) << today << at(today, 23, 59) << true;
        QTest::newRow("yesterday, 23:30")
            << int(P::Today) << today << at(today.addDays(-1), 23, 30) << false;
        QTest::newRow("7 days: the 7th, after midnight")
            << int(P::Week) << today << at(today.addDays(-6), 0, 10) << true;
        QTest::newRow("7 days: the 8th, before midnight")
            << int(P::Week) << today << at(today.addDays(-7), 23, 50) << false;
        // 30 days: today and the 29 before, not one more.
        QTest::newRow("30 days: the 30th, after midnight")
            << int(P::Month) << today << at(today.addDays(-29), 0, 10) << true;
        QTest::newRow("30 days: the 31st, before midnight")
            << int(P::Month) << today << at(today.addDays(-30), 23, 50) << false;
        QTest::newRow("30 days: in summer time, the 31st")
            << int(P::Month) << summer << at(summer.addDays(-30), 23, 50) << false;
        QTest::newRow("tomorrow, just after midnight")
            << int(P::Month) << today << at(today.addDays(1), 0, 5) << false;
    }
    void periodsEndAtLocalMidnight()
    {
        QFETCH(int, period);
        QFETCH(QDate, today);
        QFETCH(QDateTime, made);
        QFETCH(bool, taken);
        const Selection s = selectionOf(PeriodChoice{Period(period), 0}, dayOf(today));
        QCOMPARE(s.takes(madeInParis(made)), taken);
    }

    void todayIsTheLocalDate()
    {
        // At any instant one of these zones has another date than UTC: a today taken from the
        // UTC date is wrong in one of them (as between midnight and 01:00 in Paris).
        const QByteArray tz = qgetenv("TZ");
        for (const char *zone : {"Etc/GMT-14", "Etc/GMT+12", "Europe/Paris"}) {
            const qint64 before = todayIn(zone);
            const qint64 today = localToday();
            const qint64 after = todayIn(zone);
            QVERIFY2(today == before || today == after, zone);
        }
        qputenv("TZ", tz);
        tzset();
    }
};

QTEST_GUILESS_MAIN(PeriodBoundariesTest)
#include "tst_periodboundaries.moc"
