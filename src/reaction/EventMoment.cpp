// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventMoment.h"

#include <algorithm>

namespace ubrin {

namespace {

using Milliseconds = std::chrono::milliseconds;

// An event is handled within this of its stamp, or the stamp is not of our clock.
constexpr std::uint32_t maxStampAgeMs = 60'000;

} // namespace

TimePoint eventMoment(TimePoint handled, std::uint32_t stampMs)
{
    const auto handledMs = std::chrono::floor<Milliseconds>(handled.time_since_epoch()).count();
    // Modulo 2^32: the stamp wraps every 49.7 days of uptime.
    const std::uint32_t ageMs = static_cast<std::uint32_t>(handledMs) - stampMs;
    if (ageMs > maxStampAgeMs) {
        return handled;
    }
    // The event happened within the stamp's millisecond.
    const TimePoint stampEnd{Milliseconds(handledMs - std::int64_t(ageMs) + 1)};
    return std::min(handled, stampEnd);
}

} // namespace ubrin
