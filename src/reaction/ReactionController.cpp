// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReactionController.h"

#include "MainView.h"
#include "RandomSource.h"
#include "ReactionObserver.h"
#include "RecordsAccess.h"
#include "TimeDisplay.h"
#include "ToneOutput.h"
#include "WaitRangeOptions.h"

#include <algorithm>

namespace ubrin {

namespace {

using namespace std::chrono_literals;

// The wait sleeps until this long before its deadline, then spins to be on time.
constexpr auto spinMargin = 2ms;
// The sound output is woken this long before the beep: long enough for its stream to settle,
// short enough that a long wait does not keep it busy on silence.
constexpr auto warmUpLead = 1s;
// Even a six-hour wait wakes this often, so a changed wall clock cannot make us miss the end of
// the day by much.
constexpr auto longestSleep = 1s;
// What each tick of the time-out timer adds to its count.
constexpr double tickSeconds =
    std::chrono::duration<double>(ReactionController::timeoutTick).count();

QString noSoundMessage(ToneFailure why)
{
    QString reason;
    switch (why) {
    case ToneFailure::NoServer:
        reason = QStringLiteral("aucun serveur de son ne répond");
        break;
    case ToneFailure::NoStream:
        reason = QStringLiteral("le serveur de son n'a pas ouvert de sortie à temps");
        break;
    case ToneFailure::NoTone:
        reason = QStringLiteral("le fichier du bip (tempSound.wav) est illisible");
        break;
    case ToneFailure::Refused:
        reason = QStringLiteral("le serveur de son a refusé le bip");
        break;
    }
    return QStringLiteral("Pas de sortie son : %1.\nSans bip, le temps de réaction n'est pas "
                          "mesuré.")
        .arg(reason);
}

std::chrono::microseconds toMicroseconds(double seconds)
{
    return std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

} // namespace

ReactionController::ReactionController(const Collaborators &c)
    : m_view(c.view), m_clock(c.clock), m_random(c.random), m_tone(c.tone), m_records(c.records),
      m_options(c.options), m_observer(c.observer)
{
}

void ReactionController::restart()
{
    m_view.setTopMenusEnabled(true);
    m_view.setStartCaption(QStringLiteral("Start"));
    m_view.setHourglass(false);
    m_compteurMax = tickSeconds;
    m_etatChrono = 0;
    m_bipDonne = 0;
    m_view.stopTimeoutTimer();
    // Inside a running wait this is the cancel signal.
    m_tempsCible = 0.0f;
    m_tempsDepart = TimePoint{};
    m_tone.rest();
    m_records.load_Record();
}

void ReactionController::OnOff(std::optional<TimePoint> pressedAt)
{
    if (m_records.isRecordDialogVisible() || !m_view.isStartEnabled()) {
        return;
    }
    m_view.setTopMenusEnabled(false);
    m_view.setTimeFontSize(testTimeFontPoints);
    m_view.setTimeCaption(QStringLiteral("0.000"));
    if (m_etatChrono == 0) {
        // Without a tone there is nothing to react to: this attempt ends here, before any wait.
        // Were the wait to run on behind the message, the user's next press (a new try, to them)
        // would land before a beep and be judged a false start. The next press asks again, so a
        // server that came back gives a timed test.
        if (const std::optional<ToneFailure> why = m_tone.missing()) {
            m_observer.toneFailed(true);
            tellNoSound(*why);
            restart();
            return;
        }
        if (m_view.isReduceItemEnabled() && m_view.isReduceItemChecked()) {
            m_view.minimizeWindow();
        }
        m_view.setStartCaption(QStringLiteral("Beep = GO !"));
        m_etatChrono = 1;
        m_view.setHourglass(true);
        TimerHasard();
        return;
    }
    temps_stop(pressedAt);
}

void ReactionController::temps_stop(std::optional<TimePoint> pressedAt)
{
    m_view.setStartEnabled(false);
    // Nothing may tick while a message of ours is up; restart stops the timer for good.
    m_view.stopTimeoutTimer();
    if (m_bipDonne == 1) {
        // The press's own moment, so that the steps above are not counted as reaction time.
        const TimePoint now = pressedAt.value_or(m_clock.now());
        m_observer.pressTimed(now, m_tempsBip);
        if (now < m_tempsBip) {
            // Pressed before the tone could reach the ear: that is no reaction time.
            falseStart();
        } else {
            m_delai = secondsBetween(m_tempsBip, now);
            m_view.setTimeCaption(formatSeconds(m_delai));
            if (m_delai < m_records.rank5LoadedTime().value_or(0.0)) {
                m_delaiRecord = m_delai;
                m_records.App_FormInRecor(m_delaiRecord);
            }
            m_observer.attemptEnded(attemptEnd(AttemptEnd::Outcome::Reaction));
        }
    } else {
        falseStart();
    }
    m_view.startDebounceTimer();
    restart();
}

AttemptEnd ReactionController::attemptEnd(AttemptEnd::Outcome outcome) const
{
    return AttemptEnd{.outcome = outcome,
                      .delaySeconds = outcome == AttemptEnd::Outcome::Reaction ? m_delai : 0.0,
                      .waitSeconds = m_tempsCible,
                      .maxWaitSeconds = m_options.tempHasard(),
                      .mode = m_options.modeTest(),
                      .output = m_bipDonne == 1 ? m_toneOutput : std::nullopt};
}

void ReactionController::falseStart()
{
    m_observer.attemptEnded(attemptEnd(AttemptEnd::Outcome::FalseStart));
    m_messageUp = true;
    m_view.showMessage(QStringLiteral("     Tricheur !"));
    m_messageUp = false;
}

TimePoint ReactionController::due() const
{
    const TimePoint deadline = m_tempsDepart + toMicroseconds(m_tempsCible);
    const double toEndOfDay = endOfDaySeconds - m_clock.secondsSinceMidnight();
    const TimePoint endOfDay = m_clock.now() + toMicroseconds(std::max(0.0, toEndOfDay));
    return std::min(deadline, endOfDay);
}

std::optional<TimePoint> ReactionController::wakeTime(bool warmedUp) const
{
    const TimePoint now = m_clock.now();
    const TimePoint due = this->due();
    if (due - now <= spinMargin) {
        return std::nullopt;
    }
    TimePoint wake = std::min(due - spinMargin, now + longestSleep);
    if (!warmedUp) {
        wake = std::min(wake, due - warmUpLead);
    }
    return wake;
}

void ReactionController::TimerHasard()
{
    const double r = m_random.next();
    m_tempsCible = static_cast<float>(1.0 + m_options.tempHasard() * r);
    m_tempsDepart = m_clock.now();
    m_observer.waitDrawn(m_tempsDepart, m_tempsCible);
    // A wait of exactly the floor ends without a beep: nothing to warm up for.
    bool warmedUp = !(m_tempsCible > 1.0f);
    for (;;) {
        if (!warmedUp && due() - m_clock.now() <= warmUpLead) {
            m_tone.warmUp();
            warmedUp = true;
        }
        // temps_cible and temps_depart are read afresh: a nested restart zeroes them.
        const std::optional<TimePoint> wake = wakeTime(warmedUp);
        m_observer.waitPass(m_clock.now(), wake.has_value());
        m_view.letEventsRun(wake);
        const TimePoint current = m_clock.now();
        const bool endOfDay = m_clock.secondsSinceMidnight() >= endOfDaySeconds;
        const double elapsed = secondsBetween(m_tempsDepart, current);
        if (endOfDay || m_tempsCible <= elapsed) {
            break;
        }
    }
    if (!(m_tempsCible > 1.0f)) {
        return;
    }
    const TimePoint step = m_clock.now();
    m_view.restoreWindow();
    const ToneStart tone = m_tone.sndPlaySoundA(QString::fromUtf16(toneFileName), SND_ASYNC);
    if (!tone.played()) {
        noSound(tone.failure());
        return;
    }
    m_noSoundTold = false;
    // The five seconds count from the tone, however long the output took to start it.
    m_view.startTimeoutTimer();
    m_tempsBip = tone.onset();
    m_toneOutput = tone.output();
    m_bipDonne = 1;
    m_observer.toneStarted(step, m_tempsDepart + toMicroseconds(m_tempsCible), m_tempsBip);
}

void ReactionController::noSound(ToneFailure why)
{
    // No beep, so nothing to react to: the test ends untimed. Said once, not at every test, until
    // a beep plays again.
    m_observer.toneFailed(!m_noSoundTold);
    if (!m_noSoundTold) {
        tellNoSound(why);
    }
    restart();
}

void ReactionController::tellNoSound(ToneFailure why)
{
    m_noSoundTold = true;
    m_messageUp = true;
    m_view.showMessage(noSoundMessage(why));
    m_messageUp = false;
}

void ReactionController::Form_KeyDown(int virtualKey)
{
    if (virtualKey == VK_F1 && m_view.isRecordsMenuEnabled()) {
        m_view.aff_aide();
    }
}

void ReactionController::TimerAntirebon_Timer()
{
    m_view.setStartEnabled(true);
    m_view.stopDebounceTimer();
}

void ReactionController::TimerTempMax_Timer()
{
    if (m_messageUp) {
        return;
    }
    m_compteurMax += tickSeconds;
    if (m_compteurMax >= timeoutCount) {
        // Stopped before the message, not after: one message per time-out.
        m_view.stopTimeoutTimer();
        m_observer.attemptEnded(attemptEnd(AttemptEnd::Outcome::Timeout));
        m_messageUp = true;
        m_view.showMessage(QStringLiteral("Temps de reflex superieur à 5 Seconde !"));
        m_messageUp = false;
        restart();
    }
}

} // namespace ubrin
