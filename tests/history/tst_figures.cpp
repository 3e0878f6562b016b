// SPDX-License-Identifier: GPL-3.0-or-later
#include "Figures.h"
#include "StatsReport.h"

#include <QTest>

#include <cmath>

using namespace ubrin::history;

// Lets Qt Test carry an optional double as a table column: addColumn and QFETCH identify each
// column by its metatype. The macro specializes a template in the global namespace, so it has to
// stay outside the anonymous one below.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

using Delays = QList<double>;

// The fields not set here keep the defaults of Attempt, so a test that depends on a mode, a range,
// a session or an offset sets it on the returned copy.
Attempt reaction(double ms, qint64 whenMs = 0)
{
    Attempt a;
    a.outcome = Outcome::Reaction;
    a.delayMs = ms;
    a.whenMs = whenMs;
    return a;
}

// For the outcomes that measure no time: delayMs is left at its default and must not enter any
// figure.
Attempt ended(Outcome outcome, qint64 whenMs = 0)
{
    Attempt a;
    a.outcome = outcome;
    a.whenMs = whenMs;
    return a;
}

// Keeps the order given, which the tests use to pass unsorted delays. A delay under 100 ms still
// goes in as Outcome::Reaction; telling it apart as an anticipation is the job of the code under
// test.
std::vector<Attempt> reactions(const Delays &delays)
{
    std::vector<Attempt> attempts;
    for (const double d : delays) {
        attempts.push_back(reaction(d));
    }
    return attempts;
}

// An absolute tolerance rather than equality, because the expected means and roots are computed in
// another order of operations than the tested ones and may differ in the last bits.
bool near(std::optional<double> got, std::optional<double> expected)
{
    // Two empty values agree, an empty one and a number do not. This must come before the
    // subtraction, which dereferences both.
    if (!got || !expected) {
        return got.has_value() == expected.has_value();
    }
    return std::abs(*got - *expected) < 1e-9;
}

constexpr std::optional<double> none = std::nullopt;

} // namespace

// Checks the figures computed from lists of attempts built in memory: no file is read and the
// current day is passed in as a number, so results do not depend on the clock. A slot ending in
// _data fills a table, and Qt Test runs the slot of the same name once for each row. The slots
// share no state and can run in any order or alone.
class FiguresTest : public QObject
{
    Q_OBJECT
private slots:
    // Expected values follow three rules. Delays under 100 ms are counted but left out of the six
    // times; the standard deviation divides by n − 1; a percentile p sits at rank p × (n − 1) of
    // the sorted times, counted from 0, with linear interpolation between neighbours. The values
    // of a row must come in the order of the columns, since they are matched by position.
    void figuresOfReactions_data()
    {
        QTest::addColumn<Delays>("delays");
        QTest::addColumn<qsizetype>("anticipations");
        QTest::addColumn<std::optional<double>>("best");
        QTest::addColumn<std::optional<double>>("median");
        QTest::addColumn<std::optional<double>>("mean");
        QTest::addColumn<std::optional<double>>("sd");
        QTest::addColumn<std::optional<double>>("p10");
        QTest::addColumn<std::optional<double>>("p90");
        using O = std::optional<double>;
        QTest::newRow("no attempt")
            << Delays{} << qsizetype(0) << none << none << none << none << none << none;
        // With one time n − 1 is 0, so the deviation is empty instead of a division by zero; each
        // percentile falls on rank 0, the single value.
        QTest::newRow("one reaction: no spread")
            << Delays{250.5} << qsizetype(0) << O(250.5) << O(250.5) << O(250.5) << none << O(250.5)
            << O(250.5);
        // Deviations from 250 are −50, 0 and 50: 5000 / 2 = 2500, whose root is 50. The 10th
        // percentile is at rank 0.1 × 2 = 0.2, a fifth of the way from 200 to 250: 210.
        QTest::newRow("odd count: the middle one")
            << Delays{300, 200, 250} << qsizetype(0) << O(200) << O(250) << O(250) << O(50)
            << O(210) << O(290);
        // The squares of −150, −50, 50 and 150 add up to 50000, divided by 4 − 1. Rank 0.1 × 3 =
        // 0.3 gives 130 and rank 2.7 gives 370.
        QTest::newRow("even count: between the middle two")
            << Delays{400, 200, 300, 100} << qsizetype(0) << O(100) << O(250) << O(250)
            << O(std::sqrt(50000.0 / 3)) << O(130) << O(370);
        // Only 200 and 300 are timed. The squared deviations 2500 + 2500 are divided by 2 − 1, and
        // rank 0.1 between the two gives 210.
        QTest::newRow("anticipations counted apart, out of the times")
            << Delays{99.999, 50, 200, 300} << qsizetype(2) << O(200) << O(250) << O(250)
            << O(std::sqrt(5000.0)) << O(210) << O(290);
        // The limit itself is on the side of the reactions, while 99.999 in the row above is on
        // the other.
        QTest::newRow("100 ms exactly is a reaction")
            << Delays{100} << qsizetype(0) << O(100) << O(100) << O(100) << none << O(100)
            << O(100);
        QTest::newRow("only anticipations: no times")
            << Delays{10, 20} << qsizetype(2) << none << none << none << none << none << none;
    }
    void figuresOfReactions()
    {
        QFETCH(Delays, delays);
        QFETCH(qsizetype, anticipations);
        const std::vector<Attempt> attempts = reactions(delays);
        const Figures f = figuresOf(attempts);
        // The count of reactions includes the anticipations: four in the row that has two of them,
        // although its times come from the other two.
        QCOMPARE(f.reactions, delays.size());
        QCOMPARE(f.anticipations, anticipations);
        // Equal to the reactions here because these lists hold no early press and no time-out.
        QCOMPARE(f.attempts(), delays.size());
        QFETCH(std::optional<double>, best);
        QFETCH(std::optional<double>, median);
        QFETCH(std::optional<double>, mean);
        QFETCH(std::optional<double>, sd);
        QFETCH(std::optional<double>, p10);
        QFETCH(std::optional<double>, p90);
        // One table and one loop, so that a failure names the figure that differs. In the message
        // −1 stands for an empty value; no delay in the rows is negative, so it cannot be mistaken
        // for a result.
        const struct
        {
            const char *name;
            std::optional<double> got, expected;
        } figures[] = {{"best", f.best, best}, {"median", f.median, median}, {"mean", f.mean, mean},
                       {"sd", f.sd, sd},       {"p10", f.p10, p10},          {"p90", f.p90, p90}};
        for (const auto &figure : figures) {
            QVERIFY2(near(figure.got, figure.expected),
                     qPrintable(QStringLiteral("%1: %2 instead of %3")
                                    .arg(QString::fromLatin1(figure.name))
                                    .arg(figure.got.value_or(-1))
                                    .arg(figure.expected.value_or(-1))));
        }
    }

    // Each list is already in ascending order, as the column name says; the rows test the rank and
    // not a sort.
    void quantileEdges_data()
    {
        QTest::addColumn<Delays>("sorted");
        QTest::addColumn<double>("p");
        QTest::addColumn<double>("expected");
        QTest::newRow("p = 0 is the smallest") << Delays{1, 2, 3} << 0.0 << 1.0;
        QTest::newRow("p = 1 is the largest") << Delays{1, 2, 3} << 1.0 << 3.0;
        // A p outside 0 to 1 would give a rank outside the list: here −0.5 × 2 = −1, which must
        // not be used as an index.
        QTest::newRow("below 0 is held at the smallest") << Delays{1, 2, 3} << -0.5 << 1.0;
        QTest::newRow("above 1 is held at the largest") << Delays{1, 2, 3} << 1.5 << 3.0;
        // The rank is 0.9 × 0 = 0, with no neighbour above to interpolate towards.
        QTest::newRow("one value, any p") << Delays{7} << 0.9 << 7.0;
        QTest::newRow("p10 of two: a tenth of the way") << Delays{100, 200} << 0.1 << 110.0;
        // Rank 0.9 × 9 = 8.1, counted from 0: the values there are 9 and 10, and a tenth of the
        // way between them is 9.1.
        QTest::newRow("p90 of ten, on ranks 8 and 9")
            << Delays{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << 0.9 << 9.1;
    }
    void quantileEdges()
    {
        QFETCH(Delays, sorted);
        QFETCH(double, p);
        QFETCH(double, expected);
        const std::vector<double> values(sorted.begin(), sorted.end());
        QCOMPARE(quantile(values, p), expected);
    }

    // The same six attempts are counted twice, first whole and then from a start time on, to show
    // that the start filters each kind of outcome and not only the reactions.
    void outcomesAndTheSession()
    {
        const std::vector<Attempt> attempts = {
            reaction(300, 1000),           ended(Outcome::FalseStart, 1500), reaction(200, 2000),
            ended(Outcome::Timeout, 2500), ended(Outcome::FalseStart, 3000), reaction(50, 3500),
        };
        const Figures all = figuresOf(attempts);
        QCOMPARE(all.reactions, 3);
        QCOMPARE(all.earlyPresses, 2);
        QCOMPARE(all.timeouts, 1);
        QCOMPARE(all.anticipations, 1);
        // Taken from 200 and 300; the 50 ms is an anticipation and would pull the median down to
        // 200.
        QCOMPARE(all.median, 250.0);
        // Those that ended at the session's start or later.
        const Figures session = figuresOf(attempts, 2000);
        // The reaction of 200 ms ended at exactly 2000 and is included, so the bound is inclusive.
        // The other is the anticipation at 3500.
        QCOMPARE(session.reactions, 2);
        QCOMPARE(session.earlyPresses, 1);
        QCOMPARE(session.timeouts, 1);
        QCOMPARE(session.best, 200.0);
        // One timed reaction is left, 200 ms, hence no spread.
        QCOMPARE(session.sd, std::nullopt);
    }

    // Lapses are timed reactions of 500 ms or more plus time-outs, as a share of timed reactions
    // plus time-outs. False starts are early presses plus anticipations, as a share of all
    // attempts. The score is 100 minus the percentage of attempts that are either. Speed is the
    // mean of 1000 / t, not 1000 over the mean time. The tenth is the number of timed reactions
    // divided by ten, rounded down, but at least 1 if there are any.
    void vigilanceOutcomes_data()
    {
        QTest::addColumn<Delays>("delays");
        QTest::addColumn<int>("earlyPresses");
        QTest::addColumn<int>("timeouts");
        QTest::addColumn<qsizetype>("lapses");
        QTest::addColumn<std::optional<double>>("lapsePercent");
        QTest::addColumn<std::optional<double>>("speed");
        QTest::addColumn<qsizetype>("tenth");
        QTest::addColumn<std::optional<double>>("fastestMs");
        QTest::addColumn<std::optional<double>>("slowestSpeed");
        QTest::addColumn<qsizetype>("falseStarts");
        QTest::addColumn<std::optional<double>>("falseStartPercent");
        QTest::addColumn<std::optional<double>>("score");
        using O = std::optional<double>;
        // Shares of nothing are empty, not 0, which keeps "no data" distinct from a real 0 %.
        QTest::newRow("nothing") << Delays{} << 0 << 0 << qsizetype(0) << none << none
                                 << qsizetype(0) << none << none << qsizetype(0) << none << none;
        // The early press is 1 of 1 attempts, so 100 % and a score of 0; it is no valid stimulus,
        // so the lapse share has no denominator and stays empty.
        QTest::newRow("only a false start: no times, all false starts")
            << Delays{} << 1 << 0 << qsizetype(0) << none << none << qsizetype(0) << none << none
            << qsizetype(1) << O(100) << O(0);
        QTest::newRow("only a time-out: a lapse among one valid stimulus")
            << Delays{} << 0 << 1 << qsizetype(1) << O(100) << none << qsizetype(0) << none << none
            << qsizetype(0) << O(0) << O(0);
        // Timed 200, 250, 400, 500, 1000: 1000/t = 5, 4, 2.5, 2, 1; a tenth of 5 is at least 1.
        // Lapses 500, 1000 and the time-out, of 6 valid stimuli; false starts the early press
        // and the 50 ms, of 8 attempts; score 100 − 100 × 5 / 8.
        QTest::newRow("five timed, an anticipation, a false start and a time-out")
            << Delays{50, 200, 250, 400, 500, 1000} << 1 << 1 << qsizetype(3) << O(50)
            << O(14.5 / 5) << qsizetype(1) << O(200) << O(1) << qsizetype(2) << O(25) << O(37.5);
        // 100, 200, … 2000: 16 of 20 are 500 ms or more; the tenth is 2 reactions.
        QTest::newRow("twenty timed, 100 ms apart")
            << Delays{2000, 1900, 1800, 1700, 1600, 1500, 1400, 1300, 1200, 1100,
                      1000, 900,  800,  700,  600,  500,  400,  300,  200,  100}
            << 0 << 0 << qsizetype(16) << O(80) << O(3.597739657143682 / 2) << qsizetype(2)
            << O(150) << O((1000.0 / 1900 + 0.5) / 2) << qsizetype(0) << O(0) << O(20);
        // Fifteen, out of order: the tenth (1) is neither the p10 rank (1) nor the p90 one (12).
        QTest::newRow("fifteen timed, out of order")
            << Delays{700, 150, 900, 300, 1200, 250, 400, 800, 350, 600, 450, 1000, 500, 550, 650}
            << 0 << 0 << qsizetype(9) << O(60)
            << O((1000.0 / 700 + 1000.0 / 150 + 1000.0 / 900 + 1000.0 / 300 + 1000.0 / 1200 +
                  1000.0 / 250 + 1000.0 / 400 + 1000.0 / 800 + 1000.0 / 350 + 1000.0 / 600 +
                  1000.0 / 450 + 1000.0 / 1000 + 1000.0 / 500 + 1000.0 / 550 + 1000.0 / 650) /
                 15)
            << qsizetype(1) << O(150) << O(1000.0 / 1200) << qsizetype(0) << O(0) << O(40);
        // One lapse of two valid stimuli. The tenth is 1 reaction at each end: the fastest is
        // 499.999 ms and the slowest has a speed of 1000 / 500 = 2.
        QTest::newRow("499.999 ms is no lapse, 500 ms is")
            << Delays{499.999, 500} << 0 << 0 << qsizetype(1) << O(50)
            << O((1000 / 499.999 + 2) / 2) << qsizetype(1) << O(499.999) << O(2) << qsizetype(0)
            << O(0) << O(50);
        // The 99.999 ms leaves one valid stimulus, hence 0 lapses of 1, but still counts among the
        // 2 attempts: 50 % false starts and a score of 100 − 50.
        QTest::newRow("99.999 ms is a false start, 100 ms a reaction")
            << Delays{99.999, 100} << 0 << 0 << qsizetype(0) << O(0) << O(10) << qsizetype(1)
            << O(100) << O(10) << qsizetype(1) << O(50) << O(50);
    }
    void vigilanceOutcomes()
    {
        QFETCH(Delays, delays);
        QFETCH(int, earlyPresses);
        QFETCH(int, timeouts);
        QFETCH(qsizetype, lapses);
        QFETCH(std::optional<double>, lapsePercent);
        QFETCH(std::optional<double>, speed);
        QFETCH(qsizetype, tenth);
        QFETCH(std::optional<double>, fastestMs);
        QFETCH(std::optional<double>, slowestSpeed);
        QFETCH(qsizetype, falseStarts);
        QFETCH(std::optional<double>, falseStartPercent);
        QFETCH(std::optional<double>, score);
        std::vector<Attempt> attempts = reactions(delays);
        // The delays of a row give only reactions and anticipations; the other outcomes are put
        // around them, all with the time 0, which matters to no figure checked here.
        attempts.insert(attempts.begin(), std::size_t(earlyPresses), ended(Outcome::FalseStart));
        attempts.insert(attempts.end(), std::size_t(timeouts), ended(Outcome::Timeout));
        const Figures f = figuresOf(attempts);
        QCOMPARE(f.lapses(), lapses);
        QVERIFY2(near(f.lapsePercent(), lapsePercent), "lapses in percent");
        QVERIFY2(near(f.speed, speed), "speed");
        QCOMPARE(f.tenthCount, tenth);
        QVERIFY2(near(f.fastestTenthMs, fastestMs), "fastest tenth");
        QVERIFY2(near(f.slowestTenthSpeed, slowestSpeed), "slowest tenth");
        QCOMPARE(f.falseStarts(), falseStarts);
        QVERIFY2(near(f.falseStartPercent(), falseStartPercent), "false starts in percent");
        QVERIFY2(near(f.performanceScore(), score), "performance score");
    }

    // Each row chooses a period over the same nine attempts. The period travels as an int and is
    // cast back on use, which spares registering the enum as a metatype.
    void figuresPerRangeAndPeriod_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<quint32>("session");
        // Reactions per group: all modes, Rapide 12 s, Réelle 5 min, 1 h, 6 h.
        QTest::addColumn<QList<qsizetype>>("reactions");
        QTest::addColumn<std::optional<double>>("median");
        using O = std::optional<double>;
        QTest::newRow("every attempt")
            << int(Period::All) << 0u << QList<qsizetype>{9, 2, 2, 2, 1} << O(300);
        QTest::newRow("today") << int(Period::Today) << 0u << QList<qsizetype>{3, 1, 1, 0, 0}
                               << O(200);
        QTest::newRow("7 days: today and the 6 before")
            << int(Period::Week) << 0u << QList<qsizetype>{4, 1, 1, 1, 0} << O(225);
        QTest::newRow("30 days") << int(Period::Month) << 0u << QList<qsizetype>{6, 1, 1, 2, 1}
                                 << O(275);
        QTest::newRow("an earlier session")
            << int(Period::EarlierSession) << 1u << QList<qsizetype>{2, 1, 0, 0, 0} << O(550);
    }
    // The attempts sit on both sides of the limits: 6 and 7 days ago for the week, 29 days ago as
    // the first of the 30, and one tomorrow. For the week, 100, 200, 250 and 300 remain, with a
    // median of 225; the 900 of 7 days ago is out.
    void figuresPerRangeAndPeriod()
    {
        QFETCH(int, period);
        QFETCH(quint32, session);
        QFETCH(QList<qsizetype>, reactions);
        QFETCH(std::optional<double>, median);
        constexpr qint64 today = 20'000;
        // Places an attempt at 01:00 UTC of a day counted from 1 January 1970. The last argument
        // is an index into the sessions of the history, where 0 is the entry without a name.
        const auto at = [&](qint64 day, double ms, Mode mode, int longest, quint32 run = 0) {
            Attempt a = reaction(ms, day * 86'400'000 + 3'600'000);
            a.mode = mode;
            a.maxWaitS = longest;
            a.session = run;
            return a;
        };
        History h;
        // Index 1 is what the two attempts of 40 days ago refer to, and what the row for an
        // earlier session asks for.
        h.sessions = {QByteArray(), "S1"};
        h.attempts = {
            at(today - 40, 500, Mode::Rapide, 12, 1),
            at(today - 40, 600, Mode::Reelle, 12, 1),
            at(today - 29, 400, Mode::Reelle, 21600),
            at(today - 7, 900, Mode::Reelle, 3600),
            at(today - 6, 300, Mode::Reelle, 3600),
            at(today, 100, Mode::Rapide, 12),
            at(today, 200, Mode::Reelle, 300),
            at(today, 250, Mode::Reelle, 999),
            // Réelle with 12 s or 999 s is no range of the menu: counted in all modes only. A line
            // dated in the future is in no period but the whole.
            at(today + 1, 300, Mode::Reelle, 300),
        };
        const StatsReport report = reportOf(h, {}, {static_cast<Period>(period), session}, today);
        QList<qsizetype> got;
        // The groups must come in the order of the expected list; the first covers all modes and
        // is the one whose median is checked below.
        for (const Figures &f : report.byRange) {
            got << f.reactions;
        }
        QCOMPARE(got, reactions);
        QCOMPARE(report.byRange[0].median, median);
    }

    // Bins are 10 ms wide and there are 100 of them, so a delay goes to bin delay / 10 rounded
    // down: 9.999 to bin 0, 10 to bin 1, 255.5 and 259.999 to bin 25. From 1000 ms on it is
    // counted as overflow.
    void histogramBins_data()
    {
        QTest::addColumn<Delays>("delays");
        QTest::addColumn<QList<int>>("filledBins");
        QTest::addColumn<QList<qsizetype>>("counts");
        QTest::addColumn<qsizetype>("overflow");
        QTest::newRow("bin edges belong to the bin above")
            << Delays{0, 9.999, 10, 255.5, 259.999} << QList<int>{0, 1, 25}
            << QList<qsizetype>{2, 1, 2} << qsizetype(0);
        QTest::newRow("the limit and beyond overflow")
            << Delays{999.999, 1000, 4800} << QList<int>{99} << QList<qsizetype>{1} << qsizetype(2);
        QTest::newRow("anticipations shown at the left")
            << Delays{42} << QList<int>{4} << QList<qsizetype>{1} << qsizetype(0);
    }
    void histogramBins()
    {
        QFETCH(Delays, delays);
        QFETCH(QList<int>, filledBins);
        QFETCH(QList<qsizetype>, counts);
        QFETCH(qsizetype, overflow);
        std::vector<Attempt> attempts = reactions(delays);
        // A false start has no time to show: added to each row, it must change neither a bin nor
        // the overflow.
        attempts.push_back(ended(Outcome::FalseStart));
        const Histogram h = histogramOf(attempts);
        QCOMPARE(h.bins.size(), std::size_t(100));
        QList<int> filled;
        QList<qsizetype> got;
        // Collects the filled bins with their indexes, so a count in a wrong bin shows as an
        // unexpected index instead of passing unseen.
        for (std::size_t i = 0; i < h.bins.size(); ++i) {
            if (h.bins[i] > 0) {
                filled << int(i);
                got << h.bins[i];
            }
        }
        QCOMPARE(filled, filledBins);
        QCOMPARE(got, counts);
        QCOMPARE(h.overflow, overflow);
    }

    // The result holds one entry for each day with a timed reaction, oldest first, within the 90
    // days that end today. Days without one are absent rather than empty, so an index in the
    // result is no day offset.
    void dailyMediansOverTheLastDays()
    {
        constexpr qint64 day = 86'400'000;
        constexpr qint64 today = 20'000;
        const auto on = [](qint64 d, double ms) { return reaction(ms, d * day + 12 * 3'600'000); };
        // 23:30 UTC the day before is already today where it was made, at UTC+02:00.
        Attempt justAfterMidnight = reaction(400, (today - 1) * day + 23 * 3'600'000 + 1'800'000);
        // Makes the local time 01:30 of the next day. Grouping by UTC day would put the 400 ms on
        // the day before and change both medians.
        justAfterMidnight.offsetS = 2 * 3600;
        const std::vector<Attempt> attempts = {
            on(today - 90, 999), // one day too old
            on(today - 89, 300), // the first of the 90 days
            on(today - 1, 200),
            on(today - 1, 240),
            on(today - 1, 90), // an anticipation
            justAfterMidnight,
            on(today, 250),
            on(today + 1, 111), // tomorrow: not yet
            ended(Outcome::Timeout, today * day),
        };
        const std::vector<DayFigure> days = dailyMedians(attempts, today);
        QCOMPARE(days.size(), std::size_t(3));
        QCOMPARE(days[0].day, today - 89);
        QCOMPARE(days[0].medianMs, 300.0);
        QCOMPARE(days[1].day, today - 1);
        // 200 and 240, with a median of 220; the 90 ms is left out of the count as well as of the
        // median.
        QCOMPARE(days[1].count, 2);
        QCOMPARE(days[1].medianMs, 220.0);
        QCOMPARE(days[2].day, today);
        // 250 and the 400 made just after midnight, hence 325. The time-out of the same day adds
        // nothing.
        QCOMPARE(days[2].count, 2);
        QCOMPARE(days[2].medianMs, 325.0);
    }
};

// Runs the slots with a core application only, so no display is needed. The moc file is included
// after it because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(FiguresTest)
#include "tst_figures.moc"
