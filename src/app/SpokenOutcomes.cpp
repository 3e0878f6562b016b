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
    : PassingObserver(next), m_announcer(announcer),
      m_recordDialogShown(std::move(recordDialogShown))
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

void SpokenOutcomes::toneStarted(TimePoint step, TimePoint drawn, TimePoint onset)
{
    PassingObserver::toneStarted(step, drawn, onset);
    SpeechHold::holdUntil(onset + toneLength + afterTone);
}

void SpokenOutcomes::attemptEnded(const AttemptEnd &end)
{
    PassingObserver::attemptEnded(end);
    // A false start and a time-out are read from their message boxes; a record from its dialog.
    if (end.outcome == AttemptEnd::Outcome::Reaction &&
        !(m_recordDialogShown && m_recordDialogShown())) {
        m_announcer.announce(spokenDelay(end.delaySeconds));
    }
}

void SpokenOutcomes::toneFailed(bool toldByMessage)
{
    PassingObserver::toneFailed(toldByMessage);
    // No tone to keep quiet for.
    SpeechHold::release();
    if (!toldByMessage) {
        m_announcer.announce(spokenNoSound());
    }
}

} // namespace ubrin
