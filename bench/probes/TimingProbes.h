// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RandomSource.h"
#include "ReactionObserver.h"

#include <optional>

namespace ubrin::bench {

/// Prints each step of a reaction on stderr as a "bench-…" line, with times in microseconds of
/// the monotonic clock, for the benchmark lanes to read (bench/lanes.py).
class PrintingObserver final : public ReactionObserver
{
public:
    void waitDrawn(TimePoint depart, double seconds) override;
    void waitPass(TimePoint at, bool sleeps) override;
    void toneStarted(TimePoint step, TimePoint drawn, TimePoint onset) override;
    void pressTimed(TimePoint at, TimePoint onset) override;

private:
    TimePoint m_lastPass{};
    bool m_lastPassSlept = false;
};

/// The program's random source, or with UBRIN_BENCH_WAIT=LO:HI one whose waits fall in
/// [LO, HI) seconds, so that a lane gets hundreds of waits in minutes or one wait of a known
/// length. The benchmark never leaves the 12-second range the program starts with, and the
/// forced draws are made for it.
class BenchRandomSource final : public RandomSource
{
public:
    BenchRandomSource();
    double next() override;

private:
    MersenneRandomSource m_uniform;
    std::optional<double> m_low;
    double m_high = 0.0;
};

} // namespace ubrin::bench
