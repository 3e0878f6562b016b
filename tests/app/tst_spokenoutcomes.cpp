// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen-reader user hears of each outcome, through the announcer, and that every step
// still reaches the next observer.

#include "Announcer.h"
#include "SpeechHold.h"
#include "SpokenOutcomes.h"

#include <QTest>

using namespace ubrin;
using namespace std::chrono_literals;

namespace {

// Stands at the end of the chain and counts each call, whatever its arguments, so a step that is
// swallowed or passed on twice shows in the total.
class CountingObserver final : public ReactionObserver
{
public:
    int steps = 0;
    void waitDrawn(TimePoint, double) override { ++steps; }
    void waitPass(TimePoint, bool) override { ++steps; }
    void toneStarted(TimePoint, TimePoint, TimePoint) override { ++steps; }
    void pressTimed(TimePoint, TimePoint) override { ++steps; }
    void attemptEnded(const AttemptEnd &) override { ++steps; }
    void toneFailed(bool) override { ++steps; }
};

} // namespace

class TestSpokenOutcomes : public QObject
{
    Q_OBJECT
private slots:
    // The default locale belongs to the whole process, and whatIsSaid sets it to French.
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    void whatIsSaid_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("dialogShown");
        QTest::addColumn<QString>("said");
        using O = AttemptEnd::Outcome;
        // The delay passed below is 0.2534 s: three decimals leave 0,253, with the comma of the
        // French locale.
        QTest::newRow("reaction") << int(O::Reaction) << false << QStringLiteral("0,253 seconde");
        // The name dialog says the time itself, with its rank.
        QTest::newRow("record") << int(O::Reaction) << true << QString();
        // Their message boxes are read.
        QTest::newRow("false start") << int(O::FalseStart) << false << QString();
        QTest::newRow("time-out") << int(O::Timeout) << false << QString();
    }
    void whatIsSaid()
    {
        QFETCH(int, outcome);
        QFETCH(bool, dialogShown);
        QFETCH(QString, said);
        // Set before the announcer and the observer are built, so that both work under the locale
        // whose comma is expected.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        QWidget window;
        Announcer announcer(&window);
        CountingObserver next;
        // Replaces the question whether the name dialog is up with the fixed answer of the row.
        SpokenOutcomes spoken(next, announcer, [dialogShown] { return dialogShown; });
        AttemptEnd end;
        end.outcome = AttemptEnd::Outcome(outcome);
        end.delaySeconds = 0.2534;
        spoken.attemptEnded(end);
        QCOMPARE(announcer.lastAnnouncement(), said);
        // The step is passed on once in each row, also where nothing is said.
        QCOMPARE(next.steps, 1);
    }

    void noSoundIsSaidWhenItsMessageIsNotShown()
    {
        QWidget window;
        Announcer announcer(&window);
        CountingObserver next;
        // The empty function means that no dialog query is supplied; tone failures have to work
        // without one.
        SpokenOutcomes spoken(next, announcer, {});
        // True means that the message box is shown and will be read, so speaking as well would say
        // it twice.
        spoken.toneFailed(true);
        QVERIFY(announcer.lastAnnouncement().isEmpty());
        spoken.toneFailed(false);
        QVERIFY(announcer.lastAnnouncement().startsWith(u"Pas de sortie son"));
        // Both failures have gone on to the next observer, the silent one included.
        QCOMPARE(next.steps, 2);
    }

    void quietFromTheWaitsEndTillJustAfterTheTone()
    {
        QWidget window;
        Announcer announcer(&window);
        CountingObserver next;
        SpokenOutcomes spoken(next, announcer, {});
        // The hold's timer counts in whole milliseconds, rounded up.
        const auto near = [](std::optional<SpeechHold::Clock::time_point> ends,
                             SpeechHold::Clock::time_point expected) {
            return ends && *ends >= expected - 1ms && *ends <= expected + 2ms;
        };

        // Until the onset is known, the hold covers any output's start.
        const auto waitEnded = SpeechHold::Clock::now();
        SpokenOutcomes::beepComing();
        QVERIFY(SpeechHold::holding());
        QVERIFY(*SpeechHold::endsAt() >= waitEnded + 1s - 1ms);
        // Then it ends 20 ms after the tone: 3000 samples at 22050 Hz from the onset.
        const TimePoint onset = SteadyClock::now() + 30ms;
        spoken.toneStarted(onset, onset, onset);
        QVERIFY(near(SpeechHold::endsAt(), onset + toneLength + 20ms));

        // No tone: nothing to keep quiet for.
        spoken.toneFailed(false);
        QVERIFY(!SpeechHold::holding());
    }

    void everyStepReachesTheNextObserver()
    {
        QWidget window;
        Announcer announcer(&window);
        CountingObserver next;
        SpokenOutcomes spoken(next, announcer, {});
        const TimePoint now = SteadyClock::now();
        spoken.waitDrawn(now, 2.0);
        spoken.waitPass(now, true);
        spoken.toneStarted(now, now, now);
        spoken.pressTimed(now, now);
        // Four calls, four steps. The other two kinds, the end of an attempt and a failed tone,
        // are counted in the tests above.
        QCOMPARE(next.steps, 4);
    }
};

QTEST_MAIN(TestSpokenOutcomes)
#include "tst_spokenoutcomes.moc"
