// SPDX-License-Identifier: GPL-3.0-or-later
#include "TimingProbes.h"

#include <cstdio>
#include <cstdlib>

namespace ubrin::bench {

namespace {

long long micros(TimePoint t)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

long long micros(SteadyClock::duration d)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

// The range the program starts with, which the benchmark keeps.
constexpr double startRange = 12.0;

} // namespace

void PrintingObserver::waitDrawn(TimePoint depart, double seconds)
{
    std::fprintf(stderr, "bench-wait depart_us=%lld cible_us=%lld\n", micros(depart),
                 static_cast<long long>(seconds * 1e6));
}

void PrintingObserver::waitPass(TimePoint at, bool sleeps)
{
    m_lastPass = at;
    m_lastPassSlept = sleeps;
}

void PrintingObserver::toneStarted(TimePoint step, TimePoint drawn, TimePoint onset)
{
    std::fprintf(stderr,
                 "bench-beep late_us=%lld onset_after_step_us=%lld drawn_us=%lld step_us=%lld "
                 "bip_us=%lld last_pass_us=%lld last_pass_slept=%d\n",
                 micros(step - drawn), micros(onset - step), micros(drawn), micros(step),
                 micros(onset), micros(step - m_lastPass), m_lastPassSlept ? 1 : 0);
}

void PrintingObserver::pressTimed(TimePoint at, TimePoint onset)
{
    // The press's moment is taken when its event reaches the main window.
    std::fprintf(stderr, "bench-press at_us=%lld delai_us=%lld key_us=%lld\n", micros(at),
                 micros(at - onset), micros(at));
}

BenchRandomSource::BenchRandomSource()
{
    double low = 0.0;
    double high = 0.0;
    const char *forced = std::getenv("UBRIN_BENCH_WAIT");
    if (forced && std::sscanf(forced, "%lf:%lf", &low, &high) == 2 && low >= 0.0 && high >= low) {
        m_low = low;
        m_high = high;
    }
}

double BenchRandomSource::next()
{
    const double r = m_uniform.next();
    if (!m_low) {
        return r;
    }
    // The program waits 1 + 12 r seconds: the r that gives a wait in [low, high).
    const double wait = *m_low + (m_high - *m_low) * r;
    return (wait - 1.0) / startRange;
}

} // namespace ubrin::bench
