#pragma once

// Timing probes for the benchmarks under bench/. Only a build configured with
// -DUBRIN_BENCH_TIMESTAMPS=ON includes this file; the normal program has none of it.

#ifdef UBRIN_BENCH_TIMESTAMPS

#include "TestClock.h"

#include <cstdio>
#include <cstdlib>

namespace ubrin::bench {

/// A monotonic reading in microseconds, on the same clock as the benchmark's own readings.
inline long long micros(TimePoint t)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

inline long long micros(SteadyClock::duration d)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

/// When the last key event reached the main window, printed with the press that it made.
inline TimePoint &keyArrival()
{
    static TimePoint arrival;
    return arrival;
}

/// The drawn wait in seconds. UBRIN_BENCH_WAIT=LO:HI draws it in [LO, HI) instead of the wait
/// range, so that a benchmark gets hundreds of waits in minutes, or one wait of a known length.
inline float drawnWait(double r, double range)
{
    double low = 0.0;
    double high = 0.0;
    const char *forced = std::getenv("UBRIN_BENCH_WAIT");
    if (forced && std::sscanf(forced, "%lf:%lf", &low, &high) == 2 && low >= 0.0 && high >= low) {
        return static_cast<float>(low + (high - low) * r);
    }
    return static_cast<float>(1.0 + range * r);
}

} // namespace ubrin::bench

#endif
