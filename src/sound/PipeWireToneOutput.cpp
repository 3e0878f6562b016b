// SPDX-License-Identifier: GPL-3.0-or-later
#include "PipeWireToneOutput.h"

#include "ToneClip.h"

#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>
#include <spa/node/io.h>
#include <spa/param/audio/format-utils.h>
#include <spa/utils/json.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>

namespace ubrin {

namespace {

using namespace std::chrono_literals;

// How long a question about the devices waits for a connection just made to list them.
constexpr auto answerWait = 1s;
// About 10 ms: short enough that the tone follows the call closely, long enough not to underrun.
constexpr char nodeLatency[] = "480/48000";

// A deadline on the monotonic clock, as the loop's timers take it.
timespec toTimespec(TimePoint at)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch());
    return timespec{static_cast<time_t>(ns.count() / SPA_NSEC_PER_SEC),
                    static_cast<long>(ns.count() % SPA_NSEC_PER_SEC)};
}

// The node name in the default metadata's value, {"name":"alsa_output..."}; empty when none.
QString nameInMetadataValue(const char *value)
{
    if (!value) {
        return {};
    }
    spa_json outer;
    spa_json object;
    spa_json_init(&outer, value, std::strlen(value));
    if (spa_json_enter_object(&outer, &object) <= 0) {
        return {};
    }
    char key[64];
    while (spa_json_get_string(&object, key, sizeof key) > 0) {
        char name[1024];
        if (std::strcmp(key, "name") == 0) {
            return spa_json_get_string(&object, name, sizeof name) > 0 ? QString::fromUtf8(name)
                                                                       : QString();
        }
        const char *skipped = nullptr;
        if (spa_json_next(&object, &skipped) <= 0) {
            break;
        }
    }
    return {};
}

// One of PipeWire's tables of callbacks at version, with the ones fill sets; the others null.
template <typename Events, typename Fill>
constexpr Events listenerTable(uint32_t version, Fill fill)
{
    Events events{};
    events.version = version;
    fill(events);
    return events;
}

// Held for a scope: every call into PipeWire's objects from outside its loop thread.
class LoopLock
{
public:
    explicit LoopLock(pw_thread_loop *loop) : m_loop(loop) { pw_thread_loop_lock(loop); }
    ~LoopLock() { pw_thread_loop_unlock(m_loop); }
    Q_DISABLE_COPY_MOVE(LoopLock)

private:
    pw_thread_loop *m_loop;
};

} // namespace

// The stream's whole state machine. The members below the loop are touched only with the loop's
// lock held: callbacks run on the loop thread with it, and the public calls, which
// ServerToneOutput only forwards, take it. The buffers are filled on PipeWire's data thread,
// inside the graph's cycle, so that a buffer filled now is the one the sink takes next; that
// thread shares only the atomics at the end with the rest, and reads the tone, which does not
// change while a stream exists.
struct PipeWireToneOutput::Engine final : ServerToneOutput::Engine
{
    bool started() const override { return loop != nullptr; }

    explicit Engine(const QByteArray &remoteName) : remote(remoteName)
    {
        static std::once_flag initialised;
        std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
        loop = pw_thread_loop_new("ubrin-tone", nullptr);
        if (!loop) {
            return;
        }
        // The client set-up of audio programs: the data thread gets a real-time priority where
        // the system grants one, so that a busy machine does not make it miss a cycle.
        context =
            pw_context_new(pw_thread_loop_get_loop(loop),
                           pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
        timer = pw_loop_add_timer(pw_thread_loop_get_loop(loop), &Engine::onTimer, this);
        if (!context || !timer || pw_thread_loop_start(loop) < 0) {
            if (context) {
                pw_context_destroy(context);
                context = nullptr;
            }
            pw_thread_loop_destroy(loop);
            loop = nullptr;
        }
    }

    ~Engine()
    {
        if (!loop) {
            return;
        }
        pw_thread_loop_stop(loop);
        disconnectCore();
        pw_loop_destroy_source(pw_thread_loop_get_loop(loop), timer);
        pw_context_destroy(context);
        pw_thread_loop_destroy(loop);
    }

    Q_DISABLE_COPY_MOVE(Engine)

    bool connectCore()
    {
        if (core) {
            return true;
        }
        pw_properties *props = pw_properties_new(PW_KEY_APP_NAME, "Ubrin Test", nullptr);
        if (!remote.isEmpty()) {
            pw_properties_set(props, PW_KEY_REMOTE_NAME, remote.constData());
        }
        // Takes the properties. Fails at once when no server listens.
        core = pw_context_connect(context, props, 0);
        if (!core) {
            return false;
        }
        coreBroken = false;
        spa_zero(coreListener);
        pw_core_add_listener(core, &coreListener, &coreEvents, this);
        // The sinks and the default one, to know where the beep goes.
        registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
        if (registry) {
            spa_zero(registryListener);
            pw_registry_add_listener(registry, &registryListener, &registryEvents, this);
        }
        devicesKnown = false;
        devicesSync = pw_core_sync(core, PW_ID_CORE, 0);
        return true;
    }

    void forgetDevices()
    {
        if (metadata) {
            spa_hook_remove(&metadataListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy *>(metadata));
            metadata = nullptr;
        }
        if (registry) {
            spa_hook_remove(&registryListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy *>(registry));
            registry = nullptr;
        }
        sinks.clear();
        defaultSink.clear();
        devicesKnown = false;
    }

    static void onGlobal(void *userdata, uint32_t id, uint32_t, const char *type, uint32_t,
                         const spa_dict *props)
    {
        auto *self = static_cast<Engine *>(userdata);
        if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0 && props) {
            const char *mediaClass = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
            const char *name = spa_dict_lookup(props, PW_KEY_NODE_NAME);
            if (mediaClass && name && std::strcmp(mediaClass, "Audio/Sink") == 0) {
                const char *description = spa_dict_lookup(props, PW_KEY_NODE_DESCRIPTION);
                self->sinks[id] = {QString::fromUtf8(name),
                                   QString::fromUtf8(description ? description : name)};
            }
        } else if (std::strcmp(type, PW_TYPE_INTERFACE_Metadata) == 0 && props && !self->metadata) {
            const char *name = spa_dict_lookup(props, PW_KEY_METADATA_NAME);
            if (name && std::strcmp(name, "default") == 0) {
                self->metadata = static_cast<pw_metadata *>(
                    pw_registry_bind(self->registry, id, type, PW_VERSION_METADATA, 0));
                if (self->metadata) {
                    spa_zero(self->metadataListener);
                    pw_metadata_add_listener(self->metadata, &self->metadataListener,
                                             &metadataEvents, self);
                    // Its properties come before this answer: then the default is known.
                    self->devicesKnown = false;
                    self->devicesSync = pw_core_sync(self->core, PW_ID_CORE, self->devicesSync);
                }
            }
        }
    }

    static void onGlobalRemove(void *userdata, uint32_t id)
    {
        static_cast<Engine *>(userdata)->sinks.erase(id);
    }

    static int onMetadataProperty(void *userdata, uint32_t subject, const char *key, const char *,
                                  const char *value)
    {
        auto *self = static_cast<Engine *>(userdata);
        if (subject == PW_ID_CORE && (!key || std::strcmp(key, "default.audio.sink") == 0)) {
            self->defaultSink = key ? nameInMetadataValue(value) : QString();
            pw_thread_loop_signal(self->loop, false);
        }
        return 0;
    }

    static void onCoreDone(void *userdata, uint32_t id, int seq)
    {
        auto *self = static_cast<Engine *>(userdata);
        if (id == PW_ID_CORE && seq == self->devicesSync) {
            self->devicesKnown = true;
            pw_thread_loop_signal(self->loop, false);
        }
    }

    /// The sink of node name, as the server describes it; the name itself when unknown.
    QString descriptionOf(const QString &name) const
    {
        for (const auto &[id, sink] : sinks) {
            if (sink.name == name) {
                return sink.description;
            }
        }
        return name;
    }

    /// The default sink changed since the stream opened on another one.
    bool streamTargetStale() const
    {
        return stream && !defaultSink.isEmpty() && streamTarget != defaultSink;
    }

    void disconnectCore()
    {
        closeStream();
        forgetDevices();
        if (core) {
            spa_hook_remove(&coreListener);
            pw_core_disconnect(core);
            core = nullptr;
        }
        coreBroken = false;
    }

    void openStream()
    {
        // No media role: the beep plays at the level of any program's sound, not of the
        // desktop's event sounds.
        pw_properties *props =
            pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                              PW_KEY_NODE_LATENCY, nodeLatency, nullptr);
        // Named to the session manager, so that the sink it plays on is the one known here; with
        // no default known yet, wherever the session manager links it.
        streamTarget = defaultSink;
        if (!streamTarget.isEmpty()) {
            pw_properties_set(props, PW_KEY_TARGET_OBJECT, streamTarget.toUtf8().constData());
        }
        streamFailed = false;
        timed = false;
        toneWanted = false;
        toneInFlight = false;
        tonePosition = -1;
        previousTicks = 0;
        position = nullptr;
        stream = pw_stream_new(core, "Bip", props);
        if (!stream) {
            streamFailed = true;
            return;
        }
        spa_zero(streamListener);
        pw_stream_add_listener(stream, &streamListener, &streamEvents, this);

        uint8_t podBuffer[512];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(podBuffer, sizeof podBuffer);
        spa_audio_info_raw info;
        spa_zero(info);
        info.format = SPA_AUDIO_FORMAT_S16_LE;
        info.rate = static_cast<uint32_t>(clip.sampleRate);
        info.channels = 1;
        info.position[0] = SPA_AUDIO_CHANNEL_MONO;
        const spa_pod *params[1] = {
            spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
        // The server's default sink at this moment: a sink chosen since the last beep is used.
        const auto flags = static_cast<pw_stream_flags>(
            PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
        if (pw_stream_connect(stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0) {
            closeStream();
            streamFailed = true;
        }
    }

    void closeStream()
    {
        closeAt.reset();
        if (timer) {
            pw_loop_update_timer(pw_thread_loop_get_loop(loop), timer, nullptr, nullptr, false);
        }
        if (!stream) {
            return;
        }
        spa_hook_remove(&streamListener);
        pw_stream_destroy(stream);
        stream = nullptr;
        timed = false;
        toneWanted = false;
        toneInFlight = false;
        tonePosition = -1;
    }

    /// Runs onTimer at `at`, or at once without it.
    void armTimer(std::optional<TimePoint> at)
    {
        timespec value = at ? toTimespec(*at) : timespec{0, 1};
        pw_loop_update_timer(pw_thread_loop_get_loop(loop), timer, &value, nullptr, at.has_value());
    }

    bool isRunning() const
    {
        return stream && timed.load(std::memory_order_acquire) &&
               pw_stream_get_state(stream, nullptr) == PW_STREAM_STATE_STREAMING;
    }

    static int64_t toNanoseconds(int64_t ticks, spa_fraction rate)
    {
        return ticks * int64_t(SPA_NSEC_PER_SEC) * int64_t(rate.num) / int64_t(rate.denom);
    }

    /// The length of the graph's current cycle, in ticks of time.rate; on the data thread.
    uint64_t cycleTicks(const pw_time &time) const
    {
        const spa_io_position *at = position.load(std::memory_order_acquire);
        if (at && at->clock.rate.denom != 0) {
            return at->clock.duration * time.rate.denom * at->clock.rate.num /
                   (uint64_t(at->clock.rate.denom) * time.rate.num);
        }
        // Without the graph's position, the last cycle's length.
        return previousTicks != 0 && time.ticks > previousTicks ? time.ticks - previousTicks : 0;
    }

    /// The graph ran cycles without this stream (its ticks jumped by more than a cycle, as a
    /// loaded machine without real-time priority makes it), or this thread was run a whole cycle
    /// after the cycle began, past the moment the sink takes the buffer (the buffer then plays a
    /// cycle late, or is passed over for the next one, a hole the ticks do not show), while a
    /// tone was asked for or being written: that tone's onset or its wholeness is the graph's
    /// doing. On the data thread.
    void countCyclesMissedUnderTone(const pw_time &time, uint64_t cycle)
    {
        const bool underTone = tonePosition >= 0 || toneWanted.load(std::memory_order_acquire);
        if (!underTone || cycle == 0) {
            return;
        }
        if (previousTicks != 0 && time.ticks > previousTicks + cycle) {
            const uint64_t missed = (time.ticks - previousTicks) / cycle - 1;
            cyclesMissedUnderTones.fetch_add(std::max<uint64_t>(missed, 1),
                                             std::memory_order_relaxed);
        } else if (monotonicNs() - time.now > toNanoseconds(int64_t(cycle), time.rate)) {
            cyclesMissedUnderTones.fetch_add(1, std::memory_order_relaxed);
        }
    }

    static int64_t monotonicNs()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return int64_t(now.tv_sec) * int64_t(SPA_NSEC_PER_SEC) + now.tv_nsec;
    }

    // Fills one buffer, on the data thread: the tone where it is due, silence elsewhere.
    void fill()
    {
        pw_buffer *buffer = pw_stream_dequeue_buffer(stream);
        if (!buffer) {
            return;
        }
        spa_data &data = buffer->buffer->datas[0];
        if (!data.data) {
            pw_stream_queue_buffer(stream, buffer);
            return;
        }
        uint64_t frames = data.maxsize / sizeof(int16_t);
        if (buffer->requested) {
            frames = std::min<uint64_t>(frames, buffer->requested);
        }
        pw_time time;
        spa_zero(time);
        const bool known = pw_stream_get_time_n(stream, &time, sizeof time) == 0 &&
                           time.rate.denom != 0 && time.now != 0;
        if (known && !timed.exchange(true, std::memory_order_acq_rel)) {
            wakeWaiters();
        }
        if (const spa_io_position *at = position.load(std::memory_order_acquire)) {
            lastCycleFrames.store(at->clock.duration, std::memory_order_relaxed);
            lastCycleRate.store(at->clock.rate.denom, std::memory_order_relaxed);
        }
        const uint64_t cycle = known ? cycleTicks(time) : 0;
        if (known) {
            countCyclesMissedUnderTone(time, cycle);
        }
        // The stream's first cycle in the graph (its ticks start at 0, again after the graph
        // changed its quantum or rate): its resampler starts empty, and a tone written then is
        // heard the resampler's delay (1.45 ms) before the time told. The tone waits for a cycle
        // that follows one already run.
        const bool settled = known && previousTicks != 0 && time.ticks > previousTicks;
        previousTicks = known ? time.ticks : 0;
        if (known) {
            lastDelayNs.store(toNanoseconds(time.delay, time.rate), std::memory_order_relaxed);
        }
        if (settled && tonePosition < 0 && toneWanted.load(std::memory_order_acquire)) {
            // The sink takes this cycle the buffer filled in the last one: this buffer goes out
            // one cycle from now, then travels the graph's delay, behind whatever the stream
            // still holds, queued or inside its resampler.
            const int64_t held = int64_t(time.queued + time.buffered) * int64_t(SPA_NSEC_PER_SEC) /
                                 int64_t(clip.sampleRate);
            const int64_t ahead = time.delay + int64_t(cycle);
            tonePosition = 0;
            toneOnsetNs.store(time.now + toNanoseconds(ahead, time.rate) + held,
                              std::memory_order_release);
            toneWanted.store(false, std::memory_order_release);
            wakeWaiters();
        }
        auto *out = static_cast<char *>(data.data);
        const qsizetype bytes = qsizetype(frames * sizeof(int16_t));
        qsizetype written = 0;
        if (tonePosition >= 0) {
            written = std::min(bytes, clip.pcm.size() - tonePosition);
            std::memcpy(out, clip.pcm.constData() + tonePosition, size_t(written));
            tonePosition += written;
            if (tonePosition >= clip.pcm.size()) {
                tonePosition = -1;
                toneInFlight.store(false, std::memory_order_release);
                wakeWaiters();
            }
        }
        std::memset(out + written, 0, size_t(bytes - written));
        data.chunk->offset = 0;
        data.chunk->stride = sizeof(int16_t);
        data.chunk->size = uint32_t(bytes);
        buffer->size = frames;
        pw_stream_queue_buffer(stream, buffer);
    }

    static void onProcess(void *userdata) { static_cast<Engine *>(userdata)->fill(); }

    /// From the data thread, which holds no lock: the loop thread signals for it, with the lock
    /// held, so that a waiter that has just found nothing done cannot miss the signal.
    void wakeWaiters()
    {
        pw_loop_invoke(pw_thread_loop_get_loop(loop), &Engine::onWake, 0, nullptr, 0, false, this);
    }

    static int onWake(spa_loop *, bool, uint32_t, const void *, size_t, void *userdata)
    {
        pw_thread_loop_signal(static_cast<Engine *>(userdata)->loop, false);
        return 0;
    }

    static void onIoChanged(void *userdata, uint32_t id, void *area, uint32_t size)
    {
        if (id == SPA_IO_Position) {
            auto *self = static_cast<Engine *>(userdata);
            self->position.store(area && size >= sizeof(spa_io_position)
                                     ? static_cast<spa_io_position *>(area)
                                     : nullptr,
                                 std::memory_order_release);
        }
    }

    static void onStreamState(void *userdata, pw_stream_state, pw_stream_state state, const char *)
    {
        auto *self = static_cast<Engine *>(userdata);
        if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED) {
            // Not from inside the stream's own callback: the timer closes it.
            self->streamFailed = true;
            self->armTimer(std::nullopt);
        }
        pw_thread_loop_signal(self->loop, false);
    }

    static void onCoreError(void *userdata, uint32_t id, int, int res, const char *)
    {
        auto *self = static_cast<Engine *>(userdata);
        if (id == PW_ID_CORE && res == -EPIPE) {
            // The server went away; the timer lets go of everything, the next warm-up
            // connects afresh.
            self->coreBroken = true;
            self->armTimer(std::nullopt);
            pw_thread_loop_signal(self->loop, false);
        }
    }

    static void onTimer(void *userdata, uint64_t)
    {
        auto *self = static_cast<Engine *>(userdata);
        if (self->coreBroken) {
            self->disconnectCore();
        } else if (self->streamFailed || !self->wanted) {
            self->closeStream();
        }
        pw_thread_loop_signal(self->loop, false);
    }

    // The public calls, each under the loop's lock.

    void lock() const override { pw_thread_loop_lock(loop); }
    void unlock() const override { pw_thread_loop_unlock(loop); }

    void setTone(std::optional<ToneClip> tone, const QString &path) override
    {
        LoopLock lock(loop);
        closeStream();
        keepTone(std::move(tone), path);
    }

    void wantStream() override
    {
        wanted = true;
        // A tone playing out keeps its stream, which goes on running.
        pw_loop_update_timer(pw_thread_loop_get_loop(loop), timer, nullptr, nullptr, false);
        if (coreBroken) {
            disconnectCore();
        }
        if (streamFailed && stream) {
            closeStream();
        }
        // The desktop sends sound elsewhere now: the beep follows it, unless a tone is still
        // playing out on the former device.
        if (streamTargetStale() && !toneInFlight.load()) {
            closeStream();
        }
        if (connectCore() && !stream) {
            openStream();
        }
    }

    bool failed() const { return !core || coreBroken || streamFailed || !stream; }

    /// Waits until done() holds, or the stream fails, or the deadline passes; false then. The lock
    /// is held on entry and on return, and let go of while waiting so that the loop runs. Every
    /// change that done() or failed() reads signals the loop: the stream's and the core's
    /// callbacks and the timer on the loop thread, wakeWaiters for the data thread.
    template <typename Done> bool waitUntil(TimePoint deadline, Done done)
    {
        for (;;) {
            if (done()) {
                return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - SteadyClock::now());
            if (failed() || left.count() <= 0) {
                return false;
            }
            timespec until{};
            pw_thread_loop_get_time(loop, &until, left.count());
            pw_thread_loop_timed_wait_full(loop, &until);
        }
    }

    std::optional<ToneFailure> waitForStream(Lock &, TimePoint deadline) override
    {
        // A tone still playing out is let finish: the next one follows it on the same stream.
        if (!waitUntil(deadline, [this] { return isRunning() && !toneInFlight.load(); })) {
            return failure();
        }
        return std::nullopt;
    }

    ToneStart startTone(Lock &, TimePoint deadline) override
    {
        toneOnsetNs.store(0);
        toneInFlight.store(true);
        toneWanted.store(true, std::memory_order_release);
        const bool placed = waitUntil(deadline, [this] { return toneOnsetNs.load() != 0; });
        // Taken back unless the data thread has just placed it.
        if (!placed && toneWanted.exchange(false)) {
            toneInFlight.store(false);
            return ToneStart::failed(failure());
        }
        const TimePoint onset{std::chrono::nanoseconds(toneOnsetNs.load())};
        return ToneStart::heardAt(onset, useOf(streamTarget));
    }

    void closeAfter(TimePoint toneEnd) override
    {
        closeAt = toneEnd + playOutMargin;
        armTimer(closeAt);
    }

    /// The device of node name with the delay last reported on the way to it; nothing for no
    /// name.
    std::optional<OutputUse> useOf(const QString &name) const
    {
        if (name.isEmpty()) {
            return std::nullopt;
        }
        return OutputUse{.key = name,
                         .description = descriptionOf(name),
                         .reportedDelayMs = stream ? double(lastDelayNs.load()) / 1e6 : 0.0};
    }

    std::optional<OutputUse> current() override
    {
        LoopLock lock(loop);
        if (coreBroken) {
            disconnectCore();
        }
        if (!connectCore()) {
            return std::nullopt;
        }
        const TimePoint deadline = SteadyClock::now() + answerWait;
        while (!devicesKnown && !coreBroken) {
            const auto left =
                std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - SteadyClock::now());
            if (left.count() <= 0) {
                break;
            }
            timespec until{};
            pw_thread_loop_get_time(loop, &until, left.count());
            pw_thread_loop_timed_wait_full(loop, &until);
        }
        // The delay is known from a stream running on that very device.
        std::optional<OutputUse> use = useOf(defaultSink);
        if (use) {
            use->delayKnown = isRunning() && streamTarget == defaultSink;
        }
        return use;
    }

    std::optional<ToneFailure> missing() override
    {
        LoopLock lock(loop);
        if (clip.pcm.isEmpty()) {
            return ToneFailure::NoTone;
        }
        if (coreBroken) {
            disconnectCore();
        }
        // Kept once made: the warm-up uses it.
        if (!connectCore()) {
            return ToneFailure::NoServer;
        }
        return std::nullopt;
    }

    /// Why no tone could be played, once waiting is over.
    ToneFailure failure() const
    {
        return !core || coreBroken ? ToneFailure::NoServer : ToneFailure::NoStream;
    }

    void rest() override
    {
        LoopLock lock(loop);
        wanted = false;
        if (!stream) {
            return;
        }
        if (closeAt) {
            armTimer(std::max(*closeAt, SteadyClock::now()));
        } else {
            closeStream();
        }
    }

    StreamState state() const override
    {
        LoopLock lock(loop);
        if (!stream) {
            return StreamState::Closed;
        }
        if (!wanted && closeAt) {
            return StreamState::Closing;
        }
        return isRunning() ? StreamState::Running : StreamState::Opening;
    }

    pw_thread_loop *loop = nullptr;
    const QByteArray remote;
    pw_context *context = nullptr;
    spa_source *timer = nullptr;
    pw_core *core = nullptr;
    spa_hook coreListener{};
    /// The server hung up: the core is let go of at the next chance.
    bool coreBroken = false;
    pw_registry *registry = nullptr;
    spa_hook registryListener{};
    pw_metadata *metadata = nullptr;
    spa_hook metadataListener{};
    struct Sink
    {
        QString name;
        QString description;
    };
    /// The sinks of the graph, by global id.
    std::map<uint32_t, Sink> sinks;
    /// The node name of the sink the desktop sends sound to; empty when none is known.
    QString defaultSink;
    /// The sinks and the default are known since the connection.
    bool devicesKnown = false;
    int devicesSync = 0;
    pw_stream *stream = nullptr;
    /// The sink the stream was opened on; empty when none was named.
    QString streamTarget;
    spa_hook streamListener{};
    /// The stream failed or was taken away.
    bool streamFailed = false;
    /// When the last tone has played out.
    std::optional<TimePoint> closeAt;

    // Shared with the data thread.
    /// The graph's clock has been read at least once on this stream.
    std::atomic<bool> timed{false};
    /// The next buffer starts with the tone.
    std::atomic<bool> toneWanted{false};
    /// A tone is asked for or still being written.
    std::atomic<bool> toneInFlight{false};
    /// When the first sample of the tone placed last reaches the sink, in nanoseconds of the
    /// monotonic clock; 0 until it is placed.
    std::atomic<int64_t> toneOnsetNs{0};
    /// The graph's position, which tells the length of each cycle.
    std::atomic<const spa_io_position *> position{nullptr};
    /// The graph's quantum and rate at the last buffer filled; 0 when unknown.
    std::atomic<uint64_t> lastCycleFrames{0};
    std::atomic<uint32_t> lastCycleRate{0};
    /// Cycles the graph ran without this stream while a tone was due or playing.
    std::atomic<uint64_t> cyclesMissedUnderTones{0};
    /// The delay from the stream to the sink at the last buffer filled, in nanoseconds.
    std::atomic<int64_t> lastDelayNs{0};
    // The data thread's alone.
    /// Where the tone is being written, -1 when none is.
    qsizetype tonePosition = -1;
    /// The graph's ticks at the last cycle, 0 when unknown.
    uint64_t previousTicks = 0;

    static constexpr auto coreEvents =
        listenerTable<pw_core_events>(PW_VERSION_CORE_EVENTS, [](pw_core_events &events) {
            events.error = &Engine::onCoreError;
            events.done = &Engine::onCoreDone;
        });
    static constexpr auto registryEvents = listenerTable<pw_registry_events>(
        PW_VERSION_REGISTRY_EVENTS, [](pw_registry_events &events) {
            events.global = &Engine::onGlobal;
            events.global_remove = &Engine::onGlobalRemove;
        });
    static constexpr auto metadataEvents = listenerTable<pw_metadata_events>(
        PW_VERSION_METADATA_EVENTS,
        [](pw_metadata_events &events) { events.property = &Engine::onMetadataProperty; });
    static constexpr auto streamEvents =
        listenerTable<pw_stream_events>(PW_VERSION_STREAM_EVENTS, [](pw_stream_events &events) {
            events.state_changed = &Engine::onStreamState;
            events.process = &Engine::onProcess;
            events.io_changed = &Engine::onIoChanged;
        });
};

PipeWireToneOutput::PipeWireToneOutput(const QByteArray &remote,
                                       const OutputCorrections *corrections)
    : ServerToneOutput(std::make_unique<Engine>(remote), corrections)
{
}

PipeWireToneOutput::~PipeWireToneOutput() = default;

bool PipeWireToneOutput::connect()
{
    auto &pipeWire = static_cast<Engine &>(engine());
    if (!pipeWire.started()) {
        return false;
    }
    LoopLock lock(pipeWire.loop);
    return pipeWire.connectCore();
}

std::optional<PipeWireToneOutput::GraphCycle> PipeWireToneOutput::lastCycle() const
{
    const auto &pipeWire = static_cast<const Engine &>(engine());
    const GraphCycle cycle{pipeWire.lastCycleFrames.load(), pipeWire.lastCycleRate.load()};
    if (cycle.frames == 0 || cycle.rate == 0) {
        return std::nullopt;
    }
    return cycle;
}

quint64 PipeWireToneOutput::cyclesMissedUnderTones() const
{
    return static_cast<const Engine &>(engine()).cyclesMissedUnderTones.load();
}

} // namespace ubrin
