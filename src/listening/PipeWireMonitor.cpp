// SPDX-License-Identifier: GPL-3.0-or-later
#include "PipeWireMonitor.h"

#include "CycleBlocks.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace ubrin::listening {

namespace {

// Captures a sink or source through a native PipeWire stream and hands on mono 16-bit blocks, each
// dated by the graph's clock. start() builds loop, context, core and stream, then waits for the
// first block. From then on PipeWire calls onProcess(), which mixes down and dates one buffer and
// passes it through CycleBlocks to the caller's handler. Waiting thread and callbacks meet in the
// atomic flags of Engine. stop() takes everything down in reverse order and also clears up after a
// failed start.
constexpr int channels = 2;

// Multiplies before dividing to keep the precision: 256 ticks of 1/48000 s give 5333333 ns. A zero
// denominator means that no rate is known, and counts as no delay.
std::int64_t ticksToNs(std::int64_t ticks, spa_fraction rate)
{
    return rate.denom == 0 ? 0 : ticks * 1'000'000'000 * rate.num / rate.denom;
}

} // namespace

struct PipeWireMonitor::Engine
{
    pw_thread_loop *loop = nullptr;
    pw_context *context = nullptr;
    pw_core *core = nullptr;
    pw_stream *stream = nullptr;
    spa_hook listener{};
    // Filled in start() before the stream exists, so onProcess() always finds it.
    std::optional<CycleBlocks> blocks;
    std::vector<std::int16_t> block;
    int rate = PipeWireMonitor::sampleRate;
    std::atomic<bool> gotFrames{false};
    std::atomic<bool> failed{false};
    // Written before failed is set and read by start() only after it has seen failed; the atomic
    // flag is what makes the text visible to that thread.
    std::string error;

    // Runs once per graph cycle on PipeWire's realtime thread, and the caller's handler runs
    // inside it.
    static void onProcess(void *data)
    {
        auto *self = static_cast<Engine *>(data);
        pw_time time{};
        const bool timed = pw_stream_get_time_n(self->stream, &time, sizeof time) == 0;
        pw_buffer *buffer = pw_stream_dequeue_buffer(self->stream);
        if (!buffer) {
            return;
        }
        const spa_data &d = buffer->buffer->datas[0];
        // A buffer without a time or without data is skipped, but still goes back to the stream
        // below.
        if (timed && d.data && d.chunk) {
            const auto *pcm = reinterpret_cast<const float *>(static_cast<const char *>(d.data) +
                                                              d.chunk->offset);
            const std::size_t count = d.chunk->size / (sizeof(float) * channels);
            // Stays within the 8192 frames reserved in start(), so cycles up to that size allocate
            // nothing on the realtime thread.
            self->block.resize(count);
            for (std::size_t f = 0; f < count; ++f) {
                float loudest = 0.0F;
                for (int c = 0; c < channels; ++c) {
                    const float v = pcm[f * channels + std::size_t(c)];
                    loudest = std::abs(v) > std::abs(loudest) ? v : loudest;
                }
                // The clamp keeps samples beyond full scale from overflowing 16 bits: 1.5 becomes
                // 32767 and -1.0 becomes -32767.
                self->block[f] =
                    std::int16_t(std::lround(std::clamp(loudest, -1.0F, 1.0F) * 32767.0F));
            }
            // The first frame of this cycle left the sink "delay" ago; frames still held in the
            // converter came earlier still.
            const std::int64_t playedNs = time.now - ticksToNs(time.delay, time.rate) -
                                          std::int64_t(time.buffered) * 1'000'000'000 / self->rate;
            // An empty cycle does not count as a sign of life, so start() goes on waiting for real
            // frames.
            if (count > 0) {
                self->blocks->take(self->block.data(), count, d.chunk->flags, playedNs);
                self->gotFrames = true;
            }
        }
        // Each dequeued buffer has to be returned, or the stream would run out of them.
        pw_stream_queue_buffer(self->stream, buffer);
    }

    static void onStateChanged(void *data, pw_stream_state, pw_stream_state state,
                               const char *error)
    {
        auto *self = static_cast<Engine *>(data);
        if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED) {
            self->error = error ? error : "the stream ended";
            self->failed = true;
        }
    }

    pw_stream_events events()
    {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = &Engine::onStateChanged;
        e.process = &Engine::onProcess;
        return e;
    }

    // A member and not a local of start(), because the listener keeps a pointer to this table for
    // as long as the stream lives.
    pw_stream_events streamEvents;
};

PipeWireMonitor::PipeWireMonitor(int rate) : m_rate(rate)
{
    pw_init(nullptr, nullptr);
}

PipeWireMonitor::~PipeWireMonitor()
{
    stop();
}

// Goes by the environment alone: an unset variable or any other value means no.
bool PipeWireMonitor::sessionIsPipeWire()
{
    const char *kind = std::getenv("SOUND_SESSION_KIND");
    return kind && std::strcmp(kind, "pipewire") == 0;
}

// Blocks for up to 10 s until the first frames arrive, so the handler may already have run when
// this returns. After a failure the engine stays until the next start(), stop() or the destructor.
std::optional<std::string> PipeWireMonitor::start(const std::string &sinkName, BlockHandler handler,
                                                  bool ofSink)
{
    stop();
    m_engine = std::make_unique<Engine>();
    Engine &e = *m_engine;
    e.rate = m_rate;
    e.blocks.emplace(m_rate, std::move(handler));
    e.block.reserve(8192);
    e.streamEvents = e.events();
    e.loop = pw_thread_loop_new("monitor", nullptr);
    if (!e.loop || pw_thread_loop_start(e.loop) < 0) {
        return "cannot start PipeWire's loop";
    }
    // The loop's thread is already running, so objects on it may be touched only under its lock.
    pw_thread_loop_lock(e.loop);
    pw_properties *props =
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
                          PW_KEY_MEDIA_ROLE, "Production", PW_KEY_TARGET_OBJECT, sinkName.c_str(),
                          PW_KEY_NODE_LATENCY, "256/48000", nullptr);
    // Makes the target a sink whose output is captured; without it the name is taken as that of a
    // source.
    if (ofSink) {
        pw_properties_set(props, PW_KEY_STREAM_CAPTURE_SINK, "true");
    }
    // The set-up of audio programs: its real-time priority keeps a loaded machine from making
    // the recording miss a cycle, which would read as a hole in the tone.
    e.context = pw_context_new(pw_thread_loop_get_loop(e.loop),
                               pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
    e.core = e.context ? pw_context_connect(e.context, nullptr, 0) : nullptr;
    e.stream = e.core ? pw_stream_new(e.core, "monitor-clock", props) : nullptr;
    if (!e.stream) {
        // pw_stream_new() takes over the properties even when it fails, so they are freed here
        // only if it was never called.
        if (!e.core) {
            pw_properties_free(props);
        }
        pw_thread_loop_unlock(e.loop);
        return "cannot reach PipeWire";
    }
    pw_stream_add_listener(e.stream, &e.listener, &e.streamEvents, &e);
    std::uint8_t podBuffer[1024];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, podBuffer, sizeof podBuffer);
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.rate = std::uint32_t(e.rate);
    info.channels = channels;
    info.position[0] = SPA_AUDIO_CHANNEL_FL;
    info.position[1] = SPA_AUDIO_CHANNEL_FR;
    // The format lies in podBuffer on this stack, which must live until pw_stream_connect() has
    // returned.
    const spa_pod *params[] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
    // MAP_BUFFERS gives onProcess() a readable data pointer, and RT_PROCESS has it called on the
    // realtime thread.
    const auto flags = static_cast<pw_stream_flags>(
        PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
    const int connected =
        pw_stream_connect(e.stream, PW_DIRECTION_INPUT, PW_ID_ANY, flags, params, 1);
    // Released before the wait, since the loop's thread needs it to carry the connection through.
    pw_thread_loop_unlock(e.loop);
    if (connected < 0) {
        return "cannot record " + sinkName + " through PipeWire";
    }
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!e.gotFrames) {
        if (e.failed) {
            return "PipeWire: " + e.error;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return "PipeWire sends nothing of " + sinkName;
        }
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
}

void PipeWireMonitor::stop()
{
    // Makes repeated calls harmless; start() and the destructor both rely on that.
    if (!m_engine) {
        return;
    }
    Engine &e = *m_engine;
    if (e.loop) {
        pw_thread_loop_lock(e.loop);
        if (e.stream) {
            // Each object depends on the next one: the stream on the core, the core on the
            // context. Destroying the stream first ends the callbacks that use the engine.
            pw_stream_destroy(e.stream);
            e.stream = nullptr;
        }
        if (e.core) {
            pw_core_disconnect(e.core);
            e.core = nullptr;
        }
        if (e.context) {
            pw_context_destroy(e.context);
            e.context = nullptr;
        }
        // pw_thread_loop_stop() waits for the loop's thread, which could not finish while this
        // thread held the lock.
        pw_thread_loop_unlock(e.loop);
        pw_thread_loop_stop(e.loop);
        pw_thread_loop_destroy(e.loop);
    }
    m_engine.reset();
}

} // namespace ubrin::listening
