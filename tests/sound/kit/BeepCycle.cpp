/*
 * Takes one PulseToneOutput through warm-up, beep and rest, and returns the predicted onset with
 * the time the play call took. The stream's state is polled between stages, so a returned timing
 * means the stream has closed again and the next cycle can start.
 */
#include "BeepCycle.h"

#include "PulseToneOutput.h"

#include <thread>

namespace ubrin::soundtest {

namespace {

using namespace std::chrono_literals;
using StreamState = PulseToneOutput::StreamState;

bool waitForState(const PulseToneOutput &output, StreamState state)
{
    const TimePoint deadline = SteadyClock::now() + 5s;
    while (output.streamState() != state) {
        if (SteadyClock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

} // namespace

std::optional<BeepTiming> runBeepCycle(PulseToneOutput &output, const QString &toneName,
                                       SteadyClock::duration warm)
{
    const TimePoint started = SteadyClock::now();
    output.warmUp();
    if (!waitForState(output, StreamState::Running)) {
        return std::nullopt;
    }
    // Counted from before warmUp, so opening the stream uses up part of warm: with 100 ms asked
    // and 150 ms spent opening, there is no sleep.
    std::this_thread::sleep_until(started + warm);
    BeepTiming timing;
    const TimePoint called = SteadyClock::now();
    const ToneStart tone = output.sndPlaySoundA(toneName, SND_ASYNC);
    timing.callTook = SteadyClock::now() - called;
    if (!tone.played()) {
        return std::nullopt;
    }
    timing.reported = tone.onset();
    // About a reaction time later the test is back to idle.
    std::this_thread::sleep_for(200ms);
    output.rest();
    if (!waitForState(output, StreamState::Closed)) {
        return std::nullopt;
    }
    return timing;
}

} // namespace ubrin::soundtest
