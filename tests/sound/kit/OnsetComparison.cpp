/*
 * Matches reported onsets with the tones found in a recording. The recorder's samples are cut into
 * bursts, each burst's first sample is dated, and every onset takes the burst nearest in time.
 */
#include "OnsetComparison.h"

#include "MonitorRecorder.h"
#include "ToneBursts.h"

#include <cmath>
#include <limits>

namespace ubrin::soundtest {

namespace {

// Far below the tone's 20000, far above any resampler ripple around silence.
constexpr int loudThreshold = 1000;
// An error of exactly 50 ms still matches.
constexpr double matchWindowMs = 50.0;
// A tone that lost a frame or gained a gap is off by more than this.
constexpr double wholeToleranceMs = 1.5;

// Positive when to is the later one, so a positive error means an onset reported after it was
// heard.
double millisecondsBetween(TimePoint from, TimePoint to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

OnsetComparison compareOnsets(const MonitorRecorder &recorder,
                              const std::vector<TimePoint> &reported, double toneMs)
{
    const int rate = recorder.sampleRate();
    // Up to 1 ms of quiet, 48 samples at 48000 Hz, stays inside a burst.
    const std::vector<Burst> bursts = findBursts(recorder.samples(), loudThreshold, rate / 1000);
    std::vector<TimePoint> heardAt;
    for (const Burst &burst : bursts) {
        heardAt.push_back(recorder.timeOfSample(burst.first));
    }
    OnsetComparison result;
    for (const TimePoint onset : reported) {
        const Burst *nearest = nullptr;
        double nearestError = std::numeric_limits<double>::infinity();
        for (std::size_t b = 0; b < bursts.size(); ++b) {
            const double error = millisecondsBetween(heardAt[b], onset);
            if (std::abs(error) < std::abs(nearestError)) {
                nearest = &bursts[b];
                nearestError = error;
            }
        }
        // Also taken when there are no bursts. An unheard onset adds no error or length, so those
        // two lists keep matching indices.
        if (!nearest || std::abs(nearestError) > matchWindowMs) {
            ++result.unheard;
            continue;
        }
        const double lengthMs = 1000.0 * double(nearest->length()) / rate;
        result.errorsMs.push_back(nearestError);
        result.lengthsMs.push_back(lengthMs);
        result.whole += std::abs(lengthMs - toneMs) <= wholeToleranceMs;
    }
    return result;
}

} // namespace ubrin::soundtest
