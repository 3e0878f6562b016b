// SPDX-License-Identifier: GPL-3.0-or-later
// A PipeWire sink that delays the sound by a known time and reports it, as a well-behaved
// Bluetooth or HDMI device does: its input publishes an INPUT-direction Latency of that time,
// the one report PipeWire carries from a sink to the streams that play into it.
//
//     reporting-delay-sink NODE-NAME DESCRIPTION DELAY-MS TARGET-SINK
//
// Two streams, as a loopback has: a sink that takes the sound, and a playback into the target
// (the real end). Each frame is filed by the graph's cycle time, so that it reaches the
// target exactly DELAY-MS later whichever stream runs first in a cycle. It runs until SIGTERM.
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/param/latency-utils.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t channels = 2;
constexpr std::uint32_t rate = 48000;
// Room for the delay and a few of the largest cycles.
constexpr std::uint64_t spareFrames = 4 * 8192;

struct Sink
{
    pw_main_loop *loop = nullptr;
    pw_stream *input = nullptr;
    pw_stream *output = nullptr;
    std::uint64_t delayNs = 0;
    std::uint64_t delayFrames = 0;
    std::vector<float> ring; // interleaved, indexed by the graph's frame count
};

/// The cycle's first frame, counted from the graph's clock: both streams see the same cycle
/// time, where their own frame counts start apart.
std::uint64_t cycleStart(pw_stream *stream)
{
    pw_time time{};
    pw_stream_get_time_n(stream, &time, sizeof time);
    const auto now = static_cast<std::uint64_t>(time.now);
    return now / SPA_NSEC_PER_SEC * rate +
           (now % SPA_NSEC_PER_SEC * rate + SPA_NSEC_PER_SEC / 2) / SPA_NSEC_PER_SEC;
}

std::size_t slot(const Sink &sink, std::uint64_t frame)
{
    return static_cast<std::size_t>(frame % (sink.ring.size() / channels)) * channels;
}

void take(void *data)
{
    auto *sink = static_cast<Sink *>(data);
    pw_buffer *buffer = pw_stream_dequeue_buffer(sink->input);
    if (buffer == nullptr) {
        return;
    }
    const spa_data &d = buffer->buffer->datas[0];
    if (d.data != nullptr && d.chunk != nullptr) {
        const auto *in = reinterpret_cast<const float *>(static_cast<const std::uint8_t *>(d.data) +
                                                         d.chunk->offset);
        const std::uint32_t frames = d.chunk->size / (channels * sizeof(float));
        const std::uint64_t first = cycleStart(sink->input);
        for (std::uint32_t i = 0; i < frames; ++i) {
            std::copy_n(in + i * channels, channels, &sink->ring[slot(*sink, first + i)]);
        }
    }
    pw_stream_queue_buffer(sink->input, buffer);
}

void give(void *data)
{
    auto *sink = static_cast<Sink *>(data);
    pw_buffer *buffer = pw_stream_dequeue_buffer(sink->output);
    if (buffer == nullptr) {
        return;
    }
    spa_data &d = buffer->buffer->datas[0];
    if (d.data != nullptr) {
        const std::uint32_t stride = channels * sizeof(float);
        std::uint32_t frames = d.maxsize / stride;
        if (buffer->requested != 0) {
            frames = std::min<std::uint32_t>(frames, static_cast<std::uint32_t>(buffer->requested));
        }
        auto *out = static_cast<float *>(d.data);
        const std::uint64_t first = cycleStart(sink->output);
        for (std::uint32_t i = 0; i < frames; ++i) {
            const std::uint64_t frame = first + i;
            float *from = &sink->ring[slot(*sink, frame - sink->delayFrames)];
            std::copy_n(from, channels, out + i * channels);
            // Heard once: the slot is silent until a frame is filed in it again.
            std::fill_n(from, channels, 0.0f);
        }
        d.chunk->offset = 0;
        d.chunk->stride = static_cast<std::int32_t>(stride);
        d.chunk->size = frames * stride;
    }
    pw_stream_queue_buffer(sink->output, buffer);
}

const pw_stream_events inputEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.process = take;
    return events;
}();

const pw_stream_events outputEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.process = give;
    return events;
}();

int connect(pw_stream *stream, pw_direction direction, std::uint64_t reportedNs)
{
    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    spa_audio_info_raw format{};
    format.format = SPA_AUDIO_FORMAT_F32;
    format.rate = rate;
    format.channels = channels;
    format.position[0] = SPA_AUDIO_CHANNEL_FL;
    format.position[1] = SPA_AUDIO_CHANNEL_FR;
    const spa_pod *params[2];
    std::uint32_t count = 0;
    params[count++] = spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format);
    if (direction == PW_DIRECTION_INPUT) {
        // What the sound meets from here to the real end, as a device reports it.
        spa_latency_info latency = SPA_LATENCY_INFO(SPA_DIRECTION_INPUT);
        latency.min_ns = latency.max_ns = reportedNs;
        params[count++] = spa_latency_build(&builder, SPA_PARAM_Latency, &latency);
    }
    return pw_stream_connect(stream, direction, PW_ID_ANY,
                             static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT |
                                                          PW_STREAM_FLAG_MAP_BUFFERS |
                                                          PW_STREAM_FLAG_RT_PROCESS),
                             params, count);
}

Sink *running = nullptr;

void stop(int)
{
    if (running) {
        pw_main_loop_quit(running->loop);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fputs("usage: reporting-delay-sink NODE-NAME DESCRIPTION DELAY-MS TARGET-SINK\n",
                   stderr);
        return 2;
    }
    pw_init(&argc, &argv);
    Sink sink;
    sink.delayNs = static_cast<std::uint64_t>(std::atof(argv[3]) * 1e6);
    sink.delayFrames = sink.delayNs * rate / SPA_NSEC_PER_SEC;
    sink.ring.assign((sink.delayFrames + spareFrames) * channels, 0.0f);
    sink.loop = pw_main_loop_new(nullptr);
    pw_loop *loop = pw_main_loop_get_loop(sink.loop);
    const std::string latency = "256/" + std::to_string(rate);
    sink.input =
        pw_stream_new_simple(loop, argv[1],
                             pw_properties_new(PW_KEY_MEDIA_CLASS, "Audio/Sink", PW_KEY_NODE_NAME,
                                               argv[1], PW_KEY_NODE_DESCRIPTION, argv[2],
                                               PW_KEY_NODE_LATENCY, latency.c_str(), nullptr),
                             &inputEvents, &sink);
    sink.output = pw_stream_new_simple(
        loop, "ubrin-reporting-delay-playback",
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                          PW_KEY_MEDIA_ROLE, "Music", PW_KEY_TARGET_OBJECT, argv[4],
                          PW_KEY_NODE_DONT_RECONNECT, "true", PW_KEY_NODE_LATENCY, latency.c_str(),
                          nullptr),
        &outputEvents, &sink);
    if (connect(sink.input, PW_DIRECTION_INPUT, sink.delayNs) < 0 ||
        connect(sink.output, PW_DIRECTION_OUTPUT, 0) < 0) {
        std::fputs("reporting-delay-sink: cannot connect to PipeWire\n", stderr);
        return 1;
    }
    running = &sink;
    std::signal(SIGTERM, stop);
    std::signal(SIGINT, stop);
    pw_main_loop_run(sink.loop);
    pw_stream_destroy(sink.input);
    pw_stream_destroy(sink.output);
    pw_main_loop_destroy(sink.loop);
    pw_deinit();
    return 0;
}
