#pragma once

#include "Clock.h"

namespace ubrin {

/// Watches one reaction as it happens, without taking part in it: the wait drawn, each pass of
/// the wait loop, the tone's start and the press that stops the test. The program itself needs
/// none of it, so every step does nothing unless a watcher (a benchmark) overrides it.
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
};

/// The watcher that watches nothing: what the program runs with.
inline ReactionObserver &noReactionObserver()
{
    static ReactionObserver none;
    return none;
}

} // namespace ubrin
