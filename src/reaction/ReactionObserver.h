// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clock.h"
#include "ToneOutput.h"

#include <QString>

namespace ubrin {

/// How an attempt ended, with what it ran with.
struct AttemptEnd
{
    /// Also the history's outcome (history::Outcome): one byte, as a million attempts are kept.
    enum class Outcome : quint8
    {
        Reaction,
        FalseStart,
        Timeout
    };
    Outcome outcome = Outcome::Reaction;
    /// The measured delay in seconds, for a reaction.
    double delaySeconds = 0.0;
    /// The wait that was drawn, in seconds.
    double waitSeconds = 0.0;
    /// TempHasard and mode_test of the test.
    int maxWaitSeconds = 0;
    QString mode;
    /// The device the beep of this attempt went through; nothing when no beep was heard (a
    /// false start before it) or the output cannot tell.
    std::optional<OutputUse> output = std::nullopt;
};

/// Watches one reaction as it happens, without taking part in it: the wait drawn, each pass of
/// the wait loop, the tone's start, the press that stops the test and the attempt's end. Every
/// step does nothing unless a watcher overrides it: the program's keeps the history of attempts,
/// a benchmark's times the steps.
class ReactionObserver
{
public:
    virtual ~ReactionObserver() = default;
    /// A wait has been drawn: it began at depart and lasts seconds.
    virtual void waitDrawn(TimePoint /*depart*/, double /*seconds*/) {}
    /// The wait loop is about to let events run; sleeps says whether it waits for them first.
    virtual void waitPass(TimePoint /*at*/, bool /*sleeps*/) {}
    /// The wait is over and the tone is being started at step; drawn is when it was due, onset
    /// when its first sample is expected to be heard.
    virtual void toneStarted(TimePoint /*step*/, TimePoint /*drawn*/, TimePoint /*onset*/) {}
    /// A press after the tone stops the test: at is the press's moment, onset the tone's.
    virtual void pressTimed(TimePoint /*at*/, TimePoint /*onset*/) {}
    /// The attempt is over: a reaction once its delay is shown and the record entry handled, a
    /// false start or a time-out before its message.
    virtual void attemptEnded(const AttemptEnd & /*end*/) {}
    /// The tone could not play and the test ends untimed; toldByMessage says whether the user is
    /// shown why (only the first time in a row), before that message.
    virtual void toneFailed(bool /*toldByMessage*/) {}
};

/// A watcher that passes every step on to the next one. One that adds to some steps overrides
/// them and calls these, so that no step is ever left unpassed.
class PassingObserver : public ReactionObserver
{
public:
    explicit PassingObserver(ReactionObserver &next) : m_next(next) {}
    void waitDrawn(TimePoint depart, double seconds) override { m_next.waitDrawn(depart, seconds); }
    void waitPass(TimePoint at, bool sleeps) override { m_next.waitPass(at, sleeps); }
    void toneStarted(TimePoint step, TimePoint drawn, TimePoint onset) override
    {
        m_next.toneStarted(step, drawn, onset);
    }
    void pressTimed(TimePoint at, TimePoint onset) override { m_next.pressTimed(at, onset); }
    void attemptEnded(const AttemptEnd &end) override { m_next.attemptEnded(end); }
    void toneFailed(bool toldByMessage) override { m_next.toneFailed(toldByMessage); }

private:
    ReactionObserver &m_next;
};

/// The watcher that watches nothing, where no other is given. The program itself runs with the
/// screen reader's SpokenOutcomes, which passes every step on to the history's HistoryRecorder.
inline ReactionObserver &noReactionObserver()
{
    static ReactionObserver none;
    return none;
}

} // namespace ubrin
