// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clock.h"
#include "ToneOutput.h"

#include <QString>

#include <optional>
#include <thread>

namespace ubrin::soundtest {

struct BeepTiming
{
    /// The onset the output predicted.
    TimePoint reported;
    /// How long the play call took to return.
    SteadyClock::duration callTook{};
    /// The device it went through, as the output told it.
    std::optional<OutputUse> output;
};

/// Waits up to a few seconds for output's stream to reach state.
template <typename Output>
bool waitForState(const Output &output, typename Output::StreamState state)
{
    using namespace std::chrono_literals;
    const TimePoint deadline = SteadyClock::now() + 5s;
    while (output.streamState() != state) {
        if (SteadyClock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

/// One test's sound as the program makes it: warm up, let the stream run on silence for warm,
/// beep, let the tone play, rest until the stream is closed. Nothing when the beep failed or the
/// stream did not come up or go down within a few seconds.
template <typename Output>
std::optional<BeepTiming> runBeepCycle(Output &output, const QString &toneName,
                                       SteadyClock::duration warm)
{
    using namespace std::chrono_literals;
    using State = typename Output::StreamState;
    const TimePoint started = SteadyClock::now();
    output.warmUp();
    if (!waitForState(output, State::Running)) {
        return std::nullopt;
    }
    std::this_thread::sleep_until(started + warm);
    BeepTiming timing;
    const TimePoint called = SteadyClock::now();
    const ToneStart tone = output.sndPlaySoundA(toneName, SND_ASYNC);
    timing.callTook = SteadyClock::now() - called;
    if (!tone.played()) {
        return std::nullopt;
    }
    timing.reported = tone.onset();
    timing.output = tone.output();
    // About a reaction time later the test is back to idle.
    std::this_thread::sleep_for(200ms);
    output.rest();
    if (!waitForState(output, State::Closed)) {
        return std::nullopt;
    }
    return timing;
}

} // namespace ubrin::soundtest
