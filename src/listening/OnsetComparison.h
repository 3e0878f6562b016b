// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clock.h"

#include <vector>

namespace ubrin::listening {

class MonitorRecorder;

/// The beeps as they were heard on the monitor, against the onsets the output reported.
struct OnsetComparison
{
    /// Reported minus heard onset, in milliseconds, for every beep that was heard.
    std::vector<double> errorsMs;
    /// How far apart the recording's own reports put each heard onset, in milliseconds.
    std::vector<double> datingSpreadsMs;
    /// Length of each heard tone, in milliseconds.
    std::vector<double> lengthsMs;
    /// Beeps reported but not heard within the match window.
    int unheard = 0;
    /// Heard tones whose length is that of the whole tone.
    int whole = 0;
    /// For every beep heard, whether its tone spans a stretch the recording itself lost: its
    /// length and wholeness are then not known.
    std::vector<bool> overRecordingHole;
    /// Heard tones not whole as recorded, but over a stretch the recording lost.
    int wholeUnknown = 0;
};

/// toneMs: the tone's length as written; matchWindowMs: how far from its reported onset a beep
/// may be heard and still count as heard.
OnsetComparison compareOnsets(const MonitorRecorder &recorder,
                              const std::vector<TimePoint> &reported, double toneMs,
                              double matchWindowMs = 50.0);

} // namespace ubrin::listening
