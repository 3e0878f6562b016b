// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpokenOutcomes.h"

#include "Announcer.h"
#include "SpeechHold.h"
#include "SpokenOutcome.h"

namespace ubrin {

namespace {
// Until the tone's onset is known, which is a few milliseconds after the wait's end.
constexpr std::chrono::seconds provisionalHold{1};
} // namespace

SpokenOutcomes::SpokenOutcomes(ReactionObserver &next, Announcer &announcer,
                               std::function<bool()> recordDialogShown)
    : m_next(next), m_announcer(announcer), m_recordDialogShown(std::move(recordDialogShown))
{
}

SpokenOutcomes::~SpokenOutcomes()
{
    SpeechHold::release();
}

void SpokenOutcomes::beepComing()
{
    SpeechHold::holdUntil(SpeechHold::Clock::now() + provisionalHold);
}

void SpokenOutcomes::waitDrawn(TimePoint depart, double seconds)
{
    m_next.waitDrawn(depart, seconds);
}

void SpokenOutcomes::waitPass(TimePoint at, bool sleeps)
{
    m_next.waitPass(at, sleeps);
}

void SpokenOutcomes::toneStarted(TimePoint step, TimePoint drawn, TimePoint onset)
{
    m_next.toneStarted(step, drawn, onset);
    SpeechHold::holdUntil(onset + toneLength + afterTone);
}

void SpokenOutcomes::pressTimed(TimePoint at, TimePoint onset)
{
    m_next.pressTimed(at, onset);
}

void SpokenOutcomes::attemptEnded(const AttemptEnd &end)
{
    m_next.attemptEnded(end);
    // A false start and a time-out are read from their message boxes; a record from its dialog.
    if (end.outcome == AttemptEnd::Outcome::Reaction &&
        !(m_recordDialogShown && m_recordDialogShown())) {
        m_announcer.announce(spokenDelay(end.delaySeconds));
    }
}

void SpokenOutcomes::toneFailed(bool toldByMessage)
{
    m_next.toneFailed(toldByMessage);
    // No tone to keep quiet for.
    SpeechHold::release();
    if (!toldByMessage) {
        m_announcer.announce(spokenNoSound());
    }
}

} // namespace ubrin
