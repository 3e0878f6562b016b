#pragma once

#include "Clock.h"

#include <QString>

#include <optional>

namespace ubrin {
class PulseToneOutput;
}

namespace ubrin::soundtest {

struct BeepTiming
{
    /// The onset the output predicted.
    TimePoint reported;
    /// How long the play call took to return.
    SteadyClock::duration callTook{};
};

/// One test's sound as the program makes it: warm up, let the stream run on silence for warm,
/// beep, let the tone play, rest until the stream is closed. Nothing when the beep failed or the
/// stream did not come up or go down within a few seconds.
std::optional<BeepTiming> runBeepCycle(PulseToneOutput &output, const QString &toneName,
                                       SteadyClock::duration warm);

} // namespace ubrin::soundtest
