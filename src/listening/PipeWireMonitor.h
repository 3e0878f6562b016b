// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ubrin::listening {

/// Records what a sink plays through PipeWire itself, without its PulseAudio layer, and dates
/// every graph cycle's frames with the graph's own clock (pw_stream_get_time_n): the cycle's
/// time, less the delay from the sink to this stream. A null sink is driven by a timer on the
/// monotonic clock, so those dates need no smoothing; they are the moments the sink took the
/// frames, which for a null sink is when they are played.
class PipeWireMonitor
{
public:
    static constexpr int sampleRate = 48000;

    /// One cycle's frames (the loudest channel of each, as 16-bit samples) and when the first of
    /// them was played, in nanoseconds of CLOCK_MONOTONIC; frames is null for a hole, count
    /// frames that the recording lost. Runs on PipeWire's data thread.
    using BlockHandler =
        std::function<void(const std::int16_t *frames, std::size_t count, std::int64_t playedNs)>;

    /// rate: the frames per second to record at; the graph's own rate records without a
    /// resampler, whose output does not keep to the graph's clock frame for frame.
    explicit PipeWireMonitor(int rate = sampleRate);
    ~PipeWireMonitor();
    PipeWireMonitor(const PipeWireMonitor &) = delete;
    PipeWireMonitor &operator=(const PipeWireMonitor &) = delete;

    /// Starts recording sinkName (the PipeWire of PIPEWIRE_RUNTIME_DIR and PIPEWIRE_REMOTE) and
    /// waits for its first frames; the reason on failure. With ofSink false, sinkName names a
    /// source (a microphone) instead.
    std::optional<std::string> start(const std::string &sinkName, BlockHandler handler,
                                     bool ofSink = true);
    void stop();

    /// Whether the sound server of this environment is PipeWire (a session of
    /// tools/pipewire-session.sh says so).
    static bool sessionIsPipeWire();

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
    int m_rate;
};

} // namespace ubrin::listening
