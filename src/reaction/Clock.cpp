// SPDX-License-Identifier: GPL-3.0-or-later
#include "Clock.h"

#include <QTime>

namespace ubrin {

double SystemClock::secondsSinceMidnight() const
{
    // Millisecond steps: 23:59:57 gives 86397.0.
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

// Negative when to lies before from; fractions of a microsecond are cut off.
double secondsBetween(TimePoint from, TimePoint to)
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
    return static_cast<double>(us) / 1e6;
}

} // namespace ubrin
