// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

namespace ubrin {

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;

/// The clocks the reaction test reads. Delays come from the monotonic clock; the end-of-day
/// rule still needs the local time of day.
class Clock
{
public:
    virtual ~Clock() = default;
    /// Monotonic time: never jumps, never goes back across midnight.
    virtual TimePoint now() const = 0;
    /// Local wall-clock time of day, in seconds since midnight.
    virtual double secondsSinceMidnight() const = 0;
};

/// The real clocks of the machine.
class SystemClock final : public Clock
{
public:
    TimePoint now() const override { return SteadyClock::now(); }
    double secondsSinceMidnight() const override;
};

/// Seconds between two monotonic readings, with microsecond resolution.
double secondsBetween(TimePoint from, TimePoint to);

} // namespace ubrin
