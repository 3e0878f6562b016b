// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BeepTone.h"
#include "ReactionObserver.h"

#include <chrono>
#include <functional>

namespace ubrin {

class Announcer;

/// Tells a screen-reader user how each test ended, and keeps the screen reader quiet while the
/// beep plays, so that nothing it says can cue or cover the tone. Passes every step on to the
/// next observer unchanged.
class SpokenOutcomes final : public PassingObserver
{
public:
    /// Kept quiet a little past the tone's end.
    static constexpr std::chrono::milliseconds afterTone{20};

    /// recordDialogShown tells whether the name dialog is up; it then says the time itself.
    SpokenOutcomes(ReactionObserver &next, Announcer &announcer,
                   std::function<bool()> recordDialogShown);
    /// Lets any held news go.
    ~SpokenOutcomes() override;
    SpokenOutcomes(const SpokenOutcomes &) = delete;
    SpokenOutcomes &operator=(const SpokenOutcomes &) = delete;

    /// The wait is over and the beep is coming: quiet until the tone's end is known.
    static void beepComing();

    void toneStarted(TimePoint step, TimePoint drawn, TimePoint onset) override;
    void attemptEnded(const AttemptEnd &end) override;
    void toneFailed(bool toldByMessage) override;

private:
    Announcer &m_announcer;
    std::function<bool()> m_recordDialogShown;
};

} // namespace ubrin
