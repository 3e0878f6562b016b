// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fakes.h"
#include "RandomSource.h"
#include "ReactionController.h"
#include "WaitRangeOptions.h"

#include <QLocale>
#include <QTest>

#include <cmath>

using namespace ubrin;
using namespace ubrin::fakes;
using namespace std::chrono_literals;

namespace {

// Compared whole with the message shown, so the five leading spaces are part of what is expected.
const QString tricheur = QStringLiteral("     Tricheur !");
const QString timeout = QStringLiteral("Temps de reflex superieur à 5 Seconde !");

/// What the controller tells its observer of each attempt.
struct RecordingObserver final : ReactionObserver
{
    int waitsDrawn = 0;
    // Kept apart from toneFailures: an attempt that ends for want of sound is reported there and
    // adds nothing here.
    std::vector<AttemptEnd::Outcome> ends;
    std::vector<bool> toneFailures;
    void waitDrawn(TimePoint, double) override { ++waitsDrawn; }
    void attemptEnded(const AttemptEnd &end) override { ends.push_back(end.outcome); }
    void toneFailed(bool toldByMessage) override { toneFailures.push_back(toldByMessage); }
};

/// A controller wired to fakes, started as the main window starts it.
struct Bench
{
    // Members are built in this order and destroyed in reverse. The clock comes first because the
    // view and the tone are built on it, and the controller last because it is handed all the
    // others.
    ManualClock clock;
    FakeView view{clock};
    QueuedRandom random;
    FakeTone tone{clock};
    FakeRecords records;
    WaitRangeOptions options;
    RecordingObserver observer;
    ReactionController controller{{view, clock, random, tone, records, options, observer}};

    Bench()
    {
        // The options get their starting range before the controller is restarted. That range is
        // 12 s, on which the waits worked out in the tests rest.
        options.setStartValues();
        controller.restart();
    }

    /// Starts a test whose wait is 1 + TempHasard * r seconds and returns when the wait ends.
    TimePoint startWith(double r)
    {
        // The draw is queued before the press, since the press runs the whole wait on the manual
        // clock before it returns. The value given back is the instant of the press, not the end
        // of the wait.
        random.values.push_back(r);
        const TimePoint start = clock.now();
        controller.Form_KeyPress();
        return start;
    }
    // The same entry point as a start: the controller's state decides whether a press starts,
    // stops or is a false start.
    void press() { controller.Form_KeyPress(); }
    // Calls the time-out handler directly. The manual clock does not move, so the tests count
    // ticks and not seconds.
    void tick(int count)
    {
        for (int i = 0; i < count; ++i) {
            controller.TimerTempMax_Timer();
        }
    }
};

} // namespace

// Drives the controller through whole attempts with no real waiting, sound or window. A test sets
// up the fakes, starts an attempt with a chosen draw, moves the clock or fires a timer handler by
// hand, then compares the controller's state with what the view, tone, records and observer noted.
// After a start that beeps, etat_chrono and bip_donne are both 1; after an attempt has ended, both
// are 0. Draws, delays and lateness are exact because time passes just on the manual clock.
class ReactionControllerTest : public QObject
{
    Q_OBJECT
private slots:
    // The captions are compared as text, and the C locale gives them a decimal point, as in
    // "0.250", whatever the machine's language.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void measuredStopShowsDelayAndOffersRecord()
    {
        Bench b;
        const TimePoint start = b.startWith(0.5); // 1 + 12 * 0.5 = 7 s
        QCOMPARE(b.controller.etat_chrono(), 1);
        QCOMPARE(b.controller.bip_donne(), 1);
        QCOMPARE(b.tone.playedNames, QStringList{QStringLiteral("tempSound.wav")});
        QCOMPARE(b.tone.lastFlags, SND_ASYNC);
        QCOMPARE(b.tone.warmUps, 1);
        const auto late = b.tone.playedAt.at(0) - (start + 7s);
        QVERIFY2(late >= 0us && late <= 1ms, "the tone comes within a millisecond of its time");
        QVERIFY(b.view.timeoutRunning);
        QVERIFY(b.view.hourglass);
        QCOMPARE(b.view.startCaption, QStringLiteral("Beep = GO !"));
        // Asleep up to the last couple of milliseconds, waking at least once a second.
        QVERIFY(b.view.sleeps >= 7 && b.view.sleeps <= 9);
        // Passes that did not sleep are the spun ones. At 20 us a pass, 2 ms allow 100 of them,
        // plus one for the edge: spinning through more of the wait would fail here.
        QVERIFY(b.view.passes - b.view.sleeps <= 2ms / 20us + 1);

        const int loadsBefore = b.records.loads;
        b.clock.advance(250'123us);
        b.press();
        // The caption is cut to thousandths, while the delay and the value offered as a record
        // keep the microseconds: 250 123 us shows as 0.250 and is stored as 0.250123.
        QCOMPARE(b.view.timeCaption, QStringLiteral("0.250"));
        QCOMPARE(b.controller.delai(), 0.250123);
        QCOMPARE(b.records.shownFor, std::vector<double>{0.250123});
        QCOMPARE(b.controller.delai_record(), 0.250123);
        QVERIFY(b.view.messages.isEmpty());
        // Back to idle, reloaded, button blocked until the debounce tick.
        QCOMPARE(b.controller.etat_chrono(), 0);
        QCOMPARE(b.controller.bip_donne(), 0);
        // Counted from after the beep, so this is the one reload that the stop itself causes.
        QCOMPARE(b.records.loads, loadsBefore + 1);
        QCOMPARE(b.view.startCaption, QStringLiteral("Start"));
        QVERIFY(!b.view.hourglass);
        QVERIFY(b.view.menusEnabled);
        QVERIFY(!b.view.timeoutRunning);
        QVERIFY(!b.view.startEnabled);
        QVERIFY(b.view.debounceRunning);
        QCOMPARE(b.view.timeFontSize, 14);
        QVERIFY(b.tone.rests >= 1);

        b.press(); // dropped: the button is disabled
        QCOMPARE(b.controller.etat_chrono(), 0);
        // Stands for the debounce timer, which does not fire by itself here: until this call the
        // button stays disabled and presses are dropped.
        b.controller.TimerAntirebon_Timer();
        QVERIFY(b.view.startEnabled);
        QVERIFY(!b.view.debounceRunning);
    }

    void beepOnTimeThoughTheTimerWakesLate_data()
    {
        QTest::addColumn<int>("oversleepUs");
        QTest::newRow("on time") << 0;
        QTest::newRow("half a millisecond late") << 500;
        QTest::newRow("a millisecond late") << 1000;
    }
    void beepOnTimeThoughTheTimerWakesLate()
    {
        QFETCH(int, oversleepUs);
        Bench b;
        // Makes the view's sleeps end late by this much. The controller has to leave enough of the
        // wait to spin through, or the lateness would pass straight to the beep.
        b.view.oversleep = std::chrono::microseconds(oversleepUs);
        const TimePoint start = b.startWith(0.5); // 7 s
        QCOMPARE(b.tone.playedAt.size(), 1u);
        const auto late = b.tone.playedAt.at(0) - (start + 7s);
        // The last stretch is spun, in passes of 20 us: a late timer does not make a late beep.
        QVERIFY2(late >= 0us && late <= 40us,
                 qPrintable(QStringLiteral("beep %1 us late").arg(late.count())));
    }

    void delayMeasuredFromTheToneOnsetNotTheCall()
    {
        Bench b;
        // The tone is heard 12 ms after it is asked for. A press 212 ms after the call is
        // therefore a reaction of 212 - 12 = 200 ms.
        b.tone.latency = 12ms;
        b.startWith(0.25);
        b.clock.advance(212ms);
        b.press();
        QCOMPARE(b.controller.delai(), 0.2);
    }

    void delayEndsWhenThePressArrivedNotWhenItWasHandled()
    {
        Bench b;
        b.startWith(0.25);
        // The press arrives at 180 ms and is handled at 181 ms. Passing the arrival time keeps
        // that last millisecond out of the delay, which must be 0.18 and not 0.181.
        const TimePoint arrived = b.clock.now() + 180ms;
        b.clock.advance(181ms);
        b.controller.Form_KeyPress(arrived);
        QCOMPARE(b.controller.delai(), 0.18);
    }

    void pressBeforeTheToneIsHeardIsAFalseStart()
    {
        Bench b;
        b.tone.latency = 12ms;
        b.startWith(0.25);
        // 5 ms after the call is still 7 ms before the onset, so the delay would be negative. It
        // is treated as a press before the beep, although the tone has already been asked for.
        b.clock.advance(5ms);
        b.press();
        QCOMPARE(b.view.messages, QStringList{tricheur});
        QVERIFY(b.records.shownFor.empty());
        QCOMPARE(b.view.timeCaption, QStringLiteral("0.000"));
    }

    void recordOffered_data()
    {
        QTest::addColumn<std::optional<double>>("rank5");
        QTest::addColumn<int>("delayUs");
        QTest::addColumn<bool>("offered");
        // The comparison with rank 5 is strict: 299 999 us beats 0.3 s, while exactly 300 000 us
        // does not.
        QTest::newRow("below rank 5") << std::optional<double>(0.3) << 299'999 << true;
        QTest::newRow("equal to rank 5") << std::optional<double>(0.3) << 300'000 << false;
        QTest::newRow("above rank 5") << std::optional<double>(0.3) << 300'001 << false;
        // With an empty rank read as 0, even a delay of 1 us is not below it, so no record is
        // offered.
        QTest::newRow("empty rank 5 counts as 0") << std::optional<double>() << 1 << false;
    }
    void recordOffered()
    {
        QFETCH(std::optional<double>, rank5);
        QFETCH(int, delayUs);
        QFETCH(bool, offered);
        Bench b;
        b.records.rank5 = rank5;
        b.startWith(0.1);
        b.clock.advance(std::chrono::microseconds(delayUs));
        b.press();
        QCOMPARE(!b.records.shownFor.empty(), offered);
        // Whatever the outcome, the controller is idle again while the dialog is up.
        QCOMPARE(b.controller.etat_chrono(), 0);
    }

    void soundWokenASecondBeforeTheBeep_data()
    {
        QTest::addColumn<double>("r");
        QTest::addColumn<int>("warmAfterMs");
        // The wait is 1 + 12 * r seconds and the sound is woken one second before its end: 7 s
        // gives 6000 ms, 1.6 s gives 600 ms and 1.12 s gives 120 ms.
        QTest::newRow("7 s wait") << 0.5 << 6000;
        QTest::newRow("1.6 s wait") << 0.05 << 600;
        QTest::newRow("wait under a second and a half") << 0.01 << 120;
    }
    void soundWokenASecondBeforeTheBeep()
    {
        QFETCH(double, r);
        QFETCH(int, warmAfterMs);
        Bench b;
        const TimePoint start = b.startWith(r);
        QCOMPARE(b.tone.warmUps, 1);
        const auto warmedAfter = b.tone.warmedAt.at(0) - start;
        // The margin of a millisecond either side leaves room for the step in which the waiting
        // loop notices the time.
        QVERIFY(warmedAfter >= std::chrono::milliseconds(warmAfterMs) - 1ms);
        QVERIFY(warmedAfter <= std::chrono::milliseconds(warmAfterMs) + 1ms);
        QCOMPARE(b.tone.playedNames.size(), 1);
    }

    // The second press comes while the first Form_KeyPress is still in its waiting loop, so the
    // controller is entered again from inside itself. The outer call must notice on its return
    // that its attempt is over.
    void falseStartCancelsTheWaitFromInside()
    {
        Bench b;
        int loadsAtMessage = -1;
        b.view.duringMessage = [&] { loadsAtMessage = b.records.loads; };
        int passesAtCancel = -1;
        TimePoint cancelledAt;
        // Scheduled before the start, because startWith does not return until the wait has ended.
        // At 3 s of a 7 s wait the press falls well before the beep.
        b.view.at(b.clock.now() + 3s, [&] {
            b.press();
            passesAtCancel = b.view.passes;
            cancelledAt = b.clock.now();
        });
        b.startWith(0.5);
        QCOMPARE(b.view.messages, QStringList{tricheur});
        QVERIFY2(b.tone.playedNames.isEmpty(), "no tone after a false start");
        QCOMPARE(b.view.timeoutStarts, 0);
        QCOMPARE(b.controller.etat_chrono(), 0);
        QCOMPARE(b.controller.temps_cible(), 0.0f);
        QCOMPARE(b.view.timeCaption, QStringLiteral("0.000"));
        QVERIFY(!b.view.startEnabled);
        QCOMPARE(b.view.debounceStartedAfterMessages, 1);
        // The records are loaded again after the message has been shown, not just before it.
        QVERIFY(b.records.loads > loadsAtMessage);
        // The loop ended in the pass that cancelled it, not at the drawn time.
        QCOMPARE(b.view.passes, passesAtCancel);
        QCOMPARE(b.clock.now(), cancelledAt);
    }

    // A draw of 0 gives a target of exactly 1 s, the one value that never leads to a beep: the
    // wait ends, yet the attempt stays open with its hourglass and no time-out running. The next
    // press then counts as a false start and brings the controller back to idle.
    void drawOfExactlyOneSecondStallsUntilTheNextPress()
    {
        Bench b;
        const TimePoint start = b.startWith(0.0);
        QVERIFY(b.clock.now() - start >= 1s);
        QVERIFY(b.tone.playedNames.isEmpty());
        QCOMPARE_EQ(b.tone.warmUps, 0); // no stream runs on silence meanwhile
        QCOMPARE(b.controller.etat_chrono(), 1);
        QCOMPARE(b.controller.bip_donne(), 0);
        QVERIFY(!b.view.timeoutRunning);
        QVERIFY(b.view.hourglass);
        b.press();
        QCOMPARE(b.view.messages, QStringList{tricheur});
        QCOMPARE(b.controller.etat_chrono(), 0);
    }

    void noSoundEndsTheTestUntimed_data()
    {
        QTest::addColumn<ToneFailure>("why");
        // A fragment of the expected message, enough to tell the causes apart without fixing the
        // full wording.
        QTest::addColumn<QString>("reason");
        QTest::newRow("no server") << ToneFailure::NoServer << QStringLiteral("aucun serveur");
        QTest::newRow("no stream") << ToneFailure::NoStream << QStringLiteral("pas ouvert");
        QTest::newRow("no tone") << ToneFailure::NoTone << QStringLiteral("tempSound.wav");
        QTest::newRow("refused") << ToneFailure::Refused << QStringLiteral("refusé");
    }
    void noSoundEndsTheTestUntimed()
    {
        QFETCH(ToneFailure, why);
        QFETCH(QString, reason);
        Bench b;
        // This failure shows up when the tone is played, after the wait, unlike missingNow, which
        // is found at the press that starts the attempt.
        b.tone.failure = why;
        b.startWith(0.1);
        QCOMPARE(b.tone.playedNames.size(), 1);
        QCOMPARE(b.view.messages.size(), 1);
        QVERIFY(b.view.messages.at(0).startsWith(QStringLiteral("Pas de sortie son : ")));
        QVERIFY2(b.view.messages.at(0).contains(reason), qPrintable(b.view.messages.at(0)));
        // Back to idle with nothing timed: the next press starts a test, it does not stop one.
        QCOMPARE(b.controller.etat_chrono(), 0);
        QCOMPARE(b.controller.bip_donne(), 0);
        QVERIFY(!b.view.timeoutRunning);
        QCOMPARE(b.view.startCaption, QStringLiteral("Start"));
        QVERIFY(!b.view.hourglass);
        // No debounce follows a failed tone, so the next press below is accepted without a
        // debounce tick.
        QVERIFY(b.view.startEnabled);

        b.clock.advance(200ms);
        b.press();
        QCOMPARE(b.tone.playedNames.size(), 2);
        QCOMPARE_EQ(b.view.messages.size(), 1); // told once, not at every test
        // The first failure is told by the message, the second is left to the observer.
        QCOMPARE(b.observer.toneFailures, (std::vector<bool>{true, false}));
        // Neither attempt counts as ended for the observer, so a failed tone leaves no outcome
        // behind, and no delay or record either.
        QVERIFY(b.observer.ends.empty());
        QCOMPARE(b.view.timeCaption, QStringLiteral("0.000"));
        QCOMPARE(b.controller.delai(), 0.0);
        QVERIFY(b.records.shownFor.empty());
    }

    void noSoundAtTheStartEndsThatAttempt()
    {
        Bench b;
        b.tone.missingNow = ToneFailure::NoServer;
        TimePoint toldAt;
        // Notes the clock when the message appears. Equality with the start proves that the user
        // is told before any of the 7 s have gone by.
        b.view.duringMessage = [&] { toldAt = b.clock.now(); };
        const TimePoint start = b.startWith(0.5);
        QCOMPARE(b.view.messages.size(), 1);
        QVERIFY2(b.view.messages.at(0).contains(QStringLiteral("aucun serveur")),
                 qPrintable(b.view.messages.at(0)));
        QCOMPARE(toldAt, start);
        // The attempt is over: no wait behind the message, nothing played, back to idle.
        QCOMPARE(b.observer.waitsDrawn, 0);
        QCOMPARE(b.tone.warmUps, 0);
        QVERIFY(b.tone.playedNames.isEmpty());
        QCOMPARE(b.controller.etat_chrono(), 0);
        QCOMPARE(b.controller.bip_donne(), 0);
        QCOMPARE(b.view.startCaption, QStringLiteral("Start"));
        QVERIFY(!b.view.hourglass);
        QVERIFY(b.view.menusEnabled);
        QVERIFY(b.view.startEnabled);
        QCOMPARE(b.observer.toneFailures, std::vector<bool>{true});
        QVERIFY(b.observer.ends.empty());

        // Still missing at the next press: told again, and that attempt ends too.
        b.clock.advance(300ms);
        // A missing output is told at each press, whereas a tone that fails when played is told
        // once until a beep has sounded.
        b.startWith(0.5);
        QCOMPARE(b.view.messages.size(), 2);
        QCOMPARE(b.controller.etat_chrono(), 0);

        // The server is back: the next press is a new attempt, played and timed, not a false
        // start.
        b.tone.missingNow.reset();
        b.clock.advance(300ms);
        b.startWith(0.5);
        QCOMPARE(b.controller.bip_donne(), 1);
        b.clock.advance(300ms);
        b.press();
        QCOMPARE(b.view.messages.size(), 2);
        QCOMPARE(b.controller.delai(), 0.3);
        QCOMPARE(b.observer.ends, std::vector{AttemptEnd::Outcome::Reaction});
    }

    void soundLookedForOnlyAtTheStart()
    {
        Bench b;
        b.startWith(0.5);
        b.clock.advance(300ms);
        b.press();
        // Two presses, one check: the press that stops the attempt does not ask again, so the
        // measured moment is not spent on looking for the output.
        QCOMPARE(b.tone.missingChecks, 1);
        QVERIFY(b.view.messages.isEmpty());
    }

    // Failure, success, failure: the beep in the middle makes the controller forget that it has
    // told the user, so the last failure brings the second message. Without that beep there would
    // be just one.
    void noSoundToldAgainAfterABeepHasPlayed()
    {
        Bench b;
        b.records.rank5.reset(); // no record dialog in the way
        b.tone.failure = ToneFailure::NoServer;
        b.startWith(0.1);
        b.tone.failure.reset();
        b.startWith(0.1);
        QCOMPARE(b.controller.bip_donne(), 1);
        b.clock.advance(200ms);
        b.press();
        // The timed stop left the button disabled. Without this tick the next start would be
        // dropped and the last failure would not happen.
        b.controller.TimerAntirebon_Timer();
        b.tone.failure = ToneFailure::NoServer;
        b.startWith(0.1);
        QCOMPARE(b.view.messages.size(), 2);
    }

    void timeOutOnThe49thTick()
    {
        Bench b;
        b.startWith(0.2);
        // One tick short of the limit: nothing is said yet and the attempt is still open. The next
        // single tick ends it.
        b.tick(48);
        QVERIFY(b.view.messages.isEmpty());
        QCOMPARE(b.controller.etat_chrono(), 1);
        // Ticks the toolkit delivers while the message is up change nothing.
        b.view.duringMessage = [&] { b.tick(3); };
        b.tick(1);
        QCOMPARE(b.view.messages, QStringList{timeout});
        QCOMPARE(b.controller.etat_chrono(), 0);
        QVERIFY(!b.view.timeoutRunning);
        QVERIFY2(b.view.startEnabled, "the time-out leaves no debounce");
        QVERIFY(!b.view.debounceRunning);
        QCOMPARE(b.view.timeCaption, QStringLiteral("0.000"));
        QCOMPARE(b.controller.compteur_max(), 0.1);
        // Removes the hook so that no extra ticks are fired by a later message.
        b.view.duringMessage = nullptr;
        // Starts straight after the time-out with no debounce tick, and a beep proves that the
        // press was accepted.
        b.startWith(0.2);
        QCOMPARE(b.controller.bip_donne(), 1);
    }

    void pressesDropped_data()
    {
        QTest::addColumn<bool>("dialogVisible");
        QTest::addColumn<bool>("startEnabled");
        // Each row closes one gate and leaves the other open or closed too: a visible dialog drops
        // the press even with the button enabled, and a disabled button drops it with no dialog.
        QTest::newRow("dialog visible") << true << true;
        QTest::newRow("button disabled") << false << false;
    }
    void pressesDropped()
    {
        QFETCH(bool, dialogVisible);
        QFETCH(bool, startEnabled);
        Bench b;
        b.records.dialogVisible = dialogVisible;
        b.view.startEnabled = startEnabled;
        b.controller.Command1_MouseDown();
        QCOMPARE(b.controller.etat_chrono(), 0);
        QVERIFY(b.view.menusEnabled);
        // The starting caption is still there, so the dropped press did not even reset the
        // display.
        QCOMPARE(b.view.timeCaption, QStringLiteral("Chrono 1/1000"));
        // The dialog is asked about once in both rows, so also when the button is disabled.
        QCOMPARE(b.records.visibilityQueries, 1);
    }

    void helpKeyOnlyWhenIdle()
    {
        Bench b;
        b.controller.Form_KeyDown(ReactionController::VK_F1);
        QCOMPARE(b.view.helpShown, 1);
        b.controller.Form_KeyDown('A');
        QCOMPARE(b.view.helpShown, 1);
        // After this the beep has sounded and a stop is awaited. F1 must not open the help then,
        // so the count stays at 1.
        b.startWith(0.2);
        b.controller.Form_KeyDown(ReactionController::VK_F1);
        QCOMPARE(b.view.helpShown, 1);
    }

    void minimiseOnlyWhenReduceEnabledAndChecked_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checked");
        QTest::newRow("enabled, checked") << true << true;
        QTest::newRow("enabled, unchecked") << true << false;
        QTest::newRow("disabled, checked") << false << true;
    }
    void minimiseOnlyWhenReduceEnabledAndChecked()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, checked);
        Bench b;
        b.view.reduceEnabled = enabled;
        b.view.reduceChecked = checked;
        // Runs through the wait to the beep, so both the minimising at the start and the restoring
        // at the tone have happened when it returns.
        b.startWith(0.1);
        QCOMPARE(b.view.minimizeCalls, enabled && checked ? 1 : 0);
        QVERIFY2(!b.view.minimized, "the tone restores the window");
    }

    void endOfDay_data()
    {
        QTest::addColumn<double>("timeOfDay");
        QTest::addColumn<int>("expectedWaitMs");
        // A day has 86 400 s, so 23:59:57 is 86 397. A start at 86 396.5 leaves 0.5 s of the drawn
        // 7 s, hence 500 ms; from 86 397 on nothing is left and the beep comes at once.
        QTest::newRow("wait cut at 23:59:57") << 86396.5 << 500;
        QTest::newRow("started at 23:59:57") << 86397.0 << 0;
        QTest::newRow("started after it") << 86399.0 << 0;
    }
    void endOfDay()
    {
        QFETCH(double, timeOfDay);
        QFETCH(int, expectedWaitMs);
        Bench b;
        b.clock.setTimeOfDay(timeOfDay);
        const TimePoint start = b.startWith(0.5);
        QCOMPARE(b.tone.playedNames.size(), 1);
        const auto waited = b.tone.playedAt.at(0) - start;
        QVERIFY(waited >= std::chrono::milliseconds(expectedWaitMs) - 1ms);
        QVERIFY(waited <= std::chrono::milliseconds(expectedWaitMs) + 1ms);
    }

    void waitsStayInTheirRange_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<double>("r");
        // The spacing between two possible draws, so also the smallest one above 0; 1 - step is
        // the largest below 1.
        constexpr double step = 1.0 / (1 << randomDrawBits);
        for (const int range : {12, 300, 3600, 21600}) {
            QTest::addRow("%d s range, smallest draw above 0", range) << range << step;
            QTest::addRow("%d s range, largest draw", range) << range << 1.0 - step;
        }
    }
    void waitsStayInTheirRange()
    {
        // In single precision the extreme draws still fall inside (1, 1 + TempHasard): only a
        // draw of 0 stalls, and no wait reaches the top.
        QFETCH(int, range);
        QFETCH(double, r);
        Bench b;
        // 12 needs no case, as it is the range the bench starts with. The comparison after the
        // switch confirms that for each row the intended range is in force.
        switch (range) {
        case 300:
            b.options.option5mn_Click();
            break;
        case 3600:
            b.options.option1h_Click();
            break;
        case 21600:
            b.options.option6h_Click();
            break;
        }
        QCOMPARE(b.options.tempHasard(), range);
        b.startWith(r);
        // The target is held in single precision, where a small addition to 1 could be lost. With
        // 24-bit draws the smallest case adds 12 / 2^24, about 7.2e-7, while floats just above 1
        // are about 1.2e-7 apart, so it stays above 1.
        QVERIFY2(b.controller.temps_cible() > 1.0f, "a draw above 0 does not stall");
        QVERIFY2(b.controller.temps_cible() < float(1 + range), "no wait reaches the top");
        QCOMPARE(b.tone.playedNames.size(), 1);
    }

    void systemDrawsAre24BitFractions()
    {
        MersenneRandomSource random(20261222);
        for (int i = 0; i < 100000; ++i) {
            // ldexp multiplies by a power of two without rounding, so a draw that is a whole
            // number of steps gives a whole k. The bound k < 2^randomDrawBits is the same as a
            // draw below 1, which the range test above relies on.
            const double k = std::ldexp(random.next(), randomDrawBits);
            QVERIFY(k >= 0 && k < (1 << randomDrawBits));
            QCOMPARE(k, std::floor(k));
        }
    }
};

QTEST_GUILESS_MAIN(ReactionControllerTest)
#include "tst_reactioncontroller.moc"
