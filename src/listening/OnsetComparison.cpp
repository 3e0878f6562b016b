// SPDX-License-Identifier: GPL-3.0-or-later
#include "OnsetComparison.h"

#include "MonitorRecorder.h"
#include "ToneTracker.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ubrin::listening {

namespace {

// A tone that lost a frame or gained a gap is off by more than this.
constexpr double wholeToleranceMs = 1.5;

double millisecondsBetween(TimePoint from, TimePoint to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Feeds the whole recording through one tracker and asks after each sample whether a tone has
// ended. finish() can bring out one more, so it is asked again at the end.
std::vector<ToneTracker::Tone> findTones(const std::vector<qint16> &samples, int rate)
{
    ToneTracker tracker(rate);
    std::vector<ToneTracker::Tone> tones;
    for (const qint16 sample : samples) {
        tracker.feed(sample);
        if (const auto ended = tracker.takeEnded()) {
            tones.push_back(*ended);
        }
    }
    tracker.finish();
    if (const auto ended = tracker.takeEnded()) {
        tones.push_back(*ended);
    }
    return tones;
}

} // namespace

OnsetComparison compareOnsets(const MonitorRecorder &recorder,
                              const std::vector<TimePoint> &reported, double toneMs,
                              double matchWindowMs)
{
    const int rate = recorder.sampleRate();
    // The recorder only appends, so an index found in this copy names the same frame in the later
    // calls, even while recording goes on.
    const auto tones = findTones(recorder.samples(), rate);
    std::vector<TimePoint> heardAt;
    for (const auto &tone : tones) {
        // Kept parallel to tones. A tone that cannot be dated gets the epoch, which lies far
        // outside the match window of an ordinary onset.
        heardAt.push_back(recorder.timeOfSample(tone.firstFrame));
    }
    const auto holes = recorder.recordingHoles();
    const auto overHole = [&holes](const ToneTracker::Tone &tone) {
        return std::any_of(holes.begin(), holes.end(), [&tone](const MonitorRecorder::Stretch &h) {
            // A hole that merely touches the tone counts too, since its zeros may have cut off the
            // tone's edge: for frames 100 to 199, both a hole at 90 to 99 and one starting at 200
            // match.
            return h.first <= tone.lastFrame + 1 && h.first + h.count >= tone.firstFrame;
        });
    };
    OnsetComparison result;
    for (const TimePoint onset : reported) {
        const ToneTracker::Tone *nearest = nullptr;
        double nearestError = std::numeric_limits<double>::infinity();
        for (std::size_t b = 0; b < tones.size(); ++b) {
            // Positive when the output reported the onset later than it was heard. Magnitudes are
            // compared, but the sign is kept for errorsMs.
            const double error = millisecondsBetween(heardAt[b], onset);
            if (std::abs(error) < std::abs(nearestError)) {
                nearest = &tones[b];
                nearestError = error;
            }
        }
        // Nothing is appended for an unheard beep, so the result's vectors stay parallel to each
        // other but not to reported.
        if (!nearest || std::abs(nearestError) > matchWindowMs) {
            ++result.unheard;
            continue;
        }
        // A hole inside the tone is a lost stretch: the tone is not whole.
        const double lengthMs = 1000.0 * double(nearest->frames()) / rate;
        result.errorsMs.push_back(nearestError);
        result.datingSpreadsMs.push_back(
            std::chrono::duration<double, std::milli>(recorder.datingSpread(nearest->firstFrame))
                .count());
        result.lengthsMs.push_back(lengthMs);
        // The length alone would miss a dropout inside the tone, so its longest gap must also stay
        // under 1 ms, which is 48 frames at 48000 Hz.
        const bool whole = std::abs(lengthMs - toneMs) <= wholeToleranceMs &&
                           1000.0 * double(nearest->longestGap) / rate < 1.0;
        // A tone that is whole despite a nearby hole stays whole; the hole only excuses one that
        // is not.
        const bool unknown = !whole && overHole(*nearest);
        result.whole += whole;
        result.wholeUnknown += unknown;
        result.overRecordingHole.push_back(unknown);
    }
    return result;
}

} // namespace ubrin::listening
