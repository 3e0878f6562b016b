// SPDX-License-Identifier: GPL-3.0-or-later
#include "PulseToneOutput.h"

#include "PulseLoopLock.h"
#include "ToneClip.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <optional>
#include <thread>

namespace ubrin {

namespace {

// What the stream keeps queued ahead of the sink. Short on a quiet machine, so that the tone
// follows the call closely. Once the server has run dry of the stream (our feeding thread held
// off its core: a busy machine), deep enough for tens of milliseconds of that, from then on: a
// stream that underran just before the tone lost the tone's start, and one that underruns
// under it has a hole. The queue's depth is known to the byte, so it costs no accuracy in the
// onset told: against a sound card reading the sink on the steady clock, a 40 ms queue was told
// as closely as a 10 ms one (bench/results/2027-01-01-pulse-card.md).
constexpr pa_usec_t quietLeadUsec = 10'000;
constexpr pa_usec_t busyLeadUsec = 40'000;
// The server asks for more each time this much has played, and with early requests it keeps the
// sink's own buffer this short, whatever the queue's depth. A lead asked of the sink itself (its
// latency adjusted to a 25-50 ms target) moved the onset told 0.6-0.8 ms early on a null sink.
constexpr pa_usec_t requestUsec = 2'500;

// A beep's onset is told from a report of the server's asked for once the beep is due, and only
// from one that came back within trustedRoundTrip: the server made it somewhere in that time, so
// that is what the onset may be off by. On a quiet machine a report comes back within 0.1-0.3 ms.
// A beep waits reportPatience at most for one that quick, then takes the quickest it had.
constexpr auto trustedRoundTrip = std::chrono::microseconds(1'000);
constexpr auto reportPatience = std::chrono::milliseconds(100);

// How long the start of a test waits to learn whether a server answers; a local server answers
// within milliseconds, and a missing one fails at once.
constexpr auto answerWait = std::chrono::milliseconds(250);
// A server that went away is looked for again this often, so that the connection is back before
// the next test.
constexpr pa_usec_t reconnectUsec = 1'000'000;
// How long a question about the devices waits for a connection just made to list them.
constexpr auto devicesWait = std::chrono::seconds(1);

constexpr pa_stream_flags_t playbackFlags = static_cast<pa_stream_flags_t>(
    PA_STREAM_EARLY_REQUESTS | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);

} // namespace

// The stream's whole state machine. Every member below the loop is touched only with the loop's
// lock held: callbacks run on the loop thread with it, and the public calls, which ServerToneOutput
// only forwards, take it for a few microseconds.
struct PulseToneOutput::Engine final : ServerToneOutput::Engine
{
    bool started() const override { return loop != nullptr; }

    explicit Engine(const QByteArray &serverAddress) : server(serverAddress)
    {
        loop = pa_threaded_mainloop_new();
        if (loop && pa_threaded_mainloop_start(loop) < 0) {
            pa_threaded_mainloop_free(loop);
            loop = nullptr;
        }
        if (loop) {
            // Connected from the start and kept: a server that leaves when no client holds it
            // (PulseAudio's exit-idle-time) stays for the first test, and the default sink is
            // followed from here on.
            PulseLoopLock lock(loop);
            connect();
        }
    }

    ~Engine()
    {
        if (!loop) {
            return;
        }
        {
            PulseLoopLock lock(loop);
            wanted = false;
            closeStream();
            if (retry) {
                pa_threaded_mainloop_get_api(loop)->time_free(retry);
                retry = nullptr;
            }
            if (context) {
                pa_context_set_state_callback(context, nullptr, nullptr);
                pa_context_disconnect(context);
                pa_context_unref(context);
                context = nullptr;
            }
        }
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
    }

    Q_DISABLE_COPY_MOVE(Engine)

    void connect()
    {
        pa_proplist *props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Ubrin Test");
        context =
            pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop), "Ubrin Test", props);
        pa_proplist_free(props);
        if (!context) {
            return;
        }
        pa_context_set_state_callback(context, &Engine::onContextState, this);
        // Never start a daemon of our own: a desktop has its server, and a machine without one
        // is told so at the beep. The connection completes on the loop thread.
        if (pa_context_connect(context, server.isEmpty() ? nullptr : server.constData(),
                               PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            dropContext();
        }
    }

    void dropContext()
    {
        if (!context) {
            return;
        }
        closeStream();
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_unref(context);
        context = nullptr;
        sinks.clear();
        defaultSink.clear();
        devicesKnown = false;
        scheduleReconnect();
    }

    /// Connects again in a moment, unless something else does first.
    void scheduleReconnect()
    {
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(loop);
        timeval at{};
        pa_timeval_add(pa_gettimeofday(&at), reconnectUsec);
        if (retry) {
            api->time_restart(retry, &at);
        } else {
            retry = api->time_new(api, &at, &Engine::onRetry, this);
        }
    }

    static void onRetry(pa_mainloop_api *, pa_time_event *, const timeval *, void *userdata)
    {
        auto *self = static_cast<Engine *>(userdata);
        if (!self->context) {
            self->connect();
        }
    }

    /// Asks for the default sink and every sink's description; the answers come on the loop.
    void queryDevices()
    {
        pa_operation *server = pa_context_get_server_info(context, &Engine::onServerInfo, this);
        pa_operation *list = pa_context_get_sink_info_list(context, &Engine::onSinkInfo, this);
        if (server) {
            pa_operation_unref(server);
        }
        if (list) {
            pa_operation_unref(list);
        }
    }

    static void onServerInfo(pa_context *c, const pa_server_info *info, void *userdata)
    {
        auto *self = static_cast<Engine *>(userdata);
        if (c == self->context && info) {
            self->defaultSink =
                QString::fromUtf8(info->default_sink_name ? info->default_sink_name : "");
        }
    }

    static void onSinkInfo(pa_context *c, const pa_sink_info *info, int eol, void *userdata)
    {
        auto *self = static_cast<Engine *>(userdata);
        if (c != self->context) {
            return;
        }
        if (eol) {
            // Asked after the server's information: both are in.
            self->devicesKnown = true;
            return;
        }
        if (info && info->name) {
            self->sinks[QString::fromUtf8(info->name)] =
                QString::fromUtf8(info->description ? info->description : info->name);
        }
    }

    static void onSubscription(pa_context *c, pa_subscription_event_type_t, uint32_t,
                               void *userdata)
    {
        auto *self = static_cast<Engine *>(userdata);
        if (c == self->context) {
            self->queryDevices();
        }
    }

    /// The sink the stream plays on; empty when it has none yet.
    QString streamDevice() const
    {
        const char *name = isStreamReady() ? pa_stream_get_device_name(stream) : nullptr;
        return QString::fromUtf8(name ? name : "");
    }

    /// The desktop sends sound to another sink than the stream's.
    bool streamDeviceStale() const
    {
        const QString device = streamDevice();
        return !device.isEmpty() && !defaultSink.isEmpty() && device != defaultSink;
    }

    std::optional<OutputUse> useOf(const QString &name, pa_usec_t sinkLatency) const
    {
        if (name.isEmpty()) {
            return std::nullopt;
        }
        const auto found = sinks.find(name);
        return OutputUse{.key = name,
                         .description = found != sinks.end() ? found->second : name,
                         .reportedDelayMs = double(sinkLatency) / 1000.0};
    }

    void openStream()
    {
        const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, static_cast<uint32_t>(clip.sampleRate),
                                          1};
        streamFailed = false;
        stream = pa_stream_new(context, "Bip", &sampleFormat, nullptr);
        if (!stream) {
            streamFailed = true;
            return;
        }
        pa_stream_set_state_callback(stream, &Engine::onStreamState, this);
        pa_stream_set_write_callback(stream, &Engine::onWriteRequest, this);
        pa_stream_set_underflow_callback(stream, &Engine::onUnderflow, this);
        toneEndsAt.reset();
        const pa_buffer_attr attr = bufferFor(sampleFormat);
        // The server's default sink at this moment, named, so that the sink it plays on is the
        // one known here: a sink chosen since the last beep is used.
        const QByteArray device = defaultSink.toUtf8();
        if (pa_stream_connect_playback(stream, device.isEmpty() ? nullptr : device.constData(),
                                       &attr, playbackFlags, nullptr, nullptr) < 0) {
            closeStream();
            streamFailed = true;
        }
    }

    pa_buffer_attr bufferFor(const pa_sample_spec &sampleFormat) const
    {
        pa_buffer_attr attr;
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(leadUsec.load(), &sampleFormat));
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(pa_usec_to_bytes(requestUsec, &sampleFormat));
        attr.fragsize = static_cast<uint32_t>(-1);
        return attr;
    }

    /// The server ran dry of the stream: this machine is busy. The queue deepens, for this
    /// stream now and for every one after it.
    void deepenQueue()
    {
        if (leadUsec.load() >= busyLeadUsec) {
            return;
        }
        leadUsec.store(busyLeadUsec);
        const pa_buffer_attr attr = bufferFor(*pa_stream_get_sample_spec(stream));
        if (pa_operation *changed = pa_stream_set_buffer_attr(stream, &attr, nullptr, nullptr)) {
            pa_operation_unref(changed);
        }
    }

    void closeStream()
    {
        if (drain) {
            pa_operation_cancel(drain);
            pa_operation_unref(drain);
            drain = nullptr;
        }
        forgetTimingAsked();
        beepReport.reset();
        if (!stream) {
            return;
        }
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream, nullptr, nullptr);
        if (pa_stream_get_state(stream) == PA_STREAM_READY ||
            pa_stream_get_state(stream) == PA_STREAM_CREATING) {
            pa_stream_disconnect(stream);
        }
        pa_stream_unref(stream);
        stream = nullptr;
    }

    bool isStreamReady() const { return stream && pa_stream_get_state(stream) == PA_STREAM_READY; }

    /// Ready for a beep: open, fed with silence, nothing playing out, and the server's timing
    /// known, so that the onset can be told. Known from a report made once the server plays the
    /// stream: before, the latency counts from a start that has not happened, and a tone written
    /// then (a beep that wakes the output) was heard up to 4 ms after the time told on a loaded
    /// machine, the server starting the stream late.
    ///
    /// And from a report made once the stream has played for longer than the sink holds plus its
    /// own lead: the library's clock, set going by the first report after the start (the stream's
    /// first block just read, the sink's buffer not yet played from it), ran 0.5-1.2 ms ahead of
    /// what that report says until the next one, so that a beep on a stream just opened (woken,
    /// or reopened after the last tone's drain) was told 1-1.7 ms early. A waiting beep asks for
    /// the next report itself.
    bool isRunning() const
    {
        pa_usec_t latency = 0;
        int negative = 0;
        if (!isStreamReady() || drain || pa_stream_get_latency(stream, &latency, &negative) != 0) {
            return false;
        }
        const pa_timing_info *timing = pa_stream_get_timing_info(stream);
        if (!timing || !timing->playing || timing->since_underrun < 0) {
            return false;
        }
        const pa_usec_t played = pa_bytes_to_usec(static_cast<uint64_t>(timing->since_underrun),
                                                  pa_stream_get_sample_spec(stream));
        return played >= timing->sink_usec + leadUsec.load();
    }

    /// Cancels the report asked for, if any: its answer is not wanted any more.
    void forgetTimingAsked()
    {
        if (timingAsked) {
            pa_operation_cancel(timingAsked);
            pa_operation_unref(timingAsked);
            timingAsked = nullptr;
        }
    }

    /// Asks the server for a report now, one at a time, for a beep that waits for one: after an
    /// underrun the library's own reports may be a second and a half apart.
    void askForTiming()
    {
        if (timingAsked && pa_operation_get_state(timingAsked) == PA_OPERATION_RUNNING) {
            return;
        }
        if (timingAsked) {
            pa_operation_unref(timingAsked);
            timingAsked = nullptr;
        }
        if (isStreamReady() && !drain) {
            reportAskedAt = SteadyClock::now();
            timingAsked = pa_stream_update_timing_info(stream, &Engine::onTiming, this);
        }
    }

    /// A report a waiting beep asked for came back: kept when it is the quickest yet, with the
    /// moment the server made it on the steady clock. A local server dates it by the wall clock,
    /// just after it took the stream's read index and the sink's latency together; for one whose
    /// clock is not this machine's, the library puts it halfway through the round trip.
    static void onTiming(pa_stream *s, int success, void *userdata)
    {
        auto *self = static_cast<Engine *>(userdata);
        const TimePoint answeredAt = SteadyClock::now();
        if (s != self->stream || !success) {
            return;
        }
        const pa_timing_info *timing = pa_stream_get_timing_info(s);
        if (!timing || timing->read_index_corrupt || !timing->playing) {
            return;
        }
        const auto roundTrip = answeredAt - self->reportAskedAt;
        if (self->beepReport && self->beepReport->roundTrip <= roundTrip) {
            return;
        }
        const auto age = std::chrono::microseconds(pa_timeval_age(&timing->timestamp));
        self->beepReport = Report{.madeAt = SteadyClock::now() - age,
                                  .sinkUsec = timing->sink_usec,
                                  .readIndex = timing->read_index,
                                  .roundTrip = roundTrip};
    }

    /// The beep may be told now: from a report quick enough, or, once it has waited long enough,
    /// from the quickest there was (from the library's clock when none came).
    bool reportTrusted(TimePoint since) const
    {
        return (beepReport && beepReport->roundTrip <= trustedRoundTrip) ||
               SteadyClock::now() - since >= reportPatience;
    }

    /// When the byte the stream writes next is heard, from the beep's report: the byte the
    /// server reads next was due the sink's latency after the report, and every byte written
    /// since plays after it. Nothing when the report cannot say.
    std::optional<TimePoint> nextByteHeardAt() const
    {
        const pa_timing_info *timing = pa_stream_get_timing_info(stream);
        if (!beepReport || !timing || timing->write_index_corrupt) {
            return std::nullopt;
        }
        // The library adds every write since the report to its write index.
        const int64_t ahead = timing->write_index - beepReport->readIndex;
        const pa_sample_spec *sampleFormat = pa_stream_get_sample_spec(stream);
        if (ahead < 0 || sampleFormat->rate == 0) {
            return std::nullopt;
        }
        const auto queued = std::chrono::nanoseconds(ahead / int64_t(pa_frame_size(sampleFormat)) *
                                                     1'000'000'000 / int64_t(sampleFormat->rate));
        return beepReport->madeAt + std::chrono::microseconds(beepReport->sinkUsec) +
               std::chrono::duration_cast<SteadyClock::duration>(queued);
    }

    /// Keeps the stream fed so that it never underruns: a tone spliced in then starts exactly
    /// where the silence written so far ends.
    void writeSilence(size_t nbytes)
    {
        const size_t frame = pa_frame_size(pa_stream_get_sample_spec(stream));
        while (nbytes >= frame) {
            void *buffer = nullptr;
            size_t length = nbytes;
            if (pa_stream_begin_write(stream, &buffer, &length) < 0 || !buffer) {
                return;
            }
            length -= length % frame;
            if (length == 0) {
                pa_stream_cancel_write(stream);
                return;
            }
            std::memset(buffer, 0, length);
            if (pa_stream_write(stream, buffer, length, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
                return;
            }
            nbytes -= std::min(length, nbytes);
        }
    }

    static void onContextState(pa_context *c, void *userdata)
    {
        auto *self = static_cast<Engine *>(userdata);
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY:
            pa_context_set_subscribe_callback(c, &Engine::onSubscription, self);
            if (pa_operation *subscribed = pa_context_subscribe(
                    c,
                    static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                        PA_SUBSCRIPTION_MASK_SERVER),
                    nullptr, nullptr)) {
                pa_operation_unref(subscribed);
            }
            self->queryDevices();
            if (self->wanted && !self->stream) {
                self->openStream();
            }
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            // The next warm-up connects afresh: the server may be back by then.
            if (c == self->context) {
                self->dropContext();
            }
            break;
        default:
            break;
        }
    }

    static void onStreamState(pa_stream *s, void *userdata)
    {
        auto *self = static_cast<Engine *>(userdata);
        if (s != self->stream) {
            return;
        }
        switch (pa_stream_get_state(s)) {
        case PA_STREAM_READY:
            // Back to idle while it was opening.
            if (!self->wanted) {
                self->closeStream();
            }
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            self->closeStream();
            self->streamFailed = true;
            break;
        default:
            break;
        }
    }

    static void onWriteRequest(pa_stream *s, size_t nbytes, void *userdata)
    {
        auto *self = static_cast<Engine *>(userdata);
        if (s == self->stream && !self->drain) {
            self->writeSilence(nbytes);
        }
    }

    /// The server ran out of what the stream wrote: before the tone, its onset is no longer the
    /// one told; under it, the tone has a hole. The drain's own end, after the tone and its
    /// margin of silence, is not counted.
    static void onUnderflow(pa_stream *s, void *userdata)
    {
        auto *self = static_cast<Engine *>(userdata);
        if (s != self->stream || (self->toneEndsAt && SteadyClock::now() > *self->toneEndsAt)) {
            return;
        }
        self->underflowsUnderTones.fetch_add(1, std::memory_order_relaxed);
        self->deepenQueue();
    }

    static void onDrained(pa_stream *s, int, void *userdata)
    {
        auto *self = static_cast<Engine *>(userdata);
        if (s != self->stream) {
            return;
        }
        // Done already: only our reference goes.
        pa_operation_unref(self->drain);
        self->drain = nullptr;
        self->closeStream();
        // Warmed up again while the last tone played out: a fresh stream.
        if (self->wanted && self->context &&
            pa_context_get_state(self->context) == PA_CONTEXT_READY) {
            self->openStream();
        }
    }

    // The public calls, each under the loop's lock.

    void lock() const override { pa_threaded_mainloop_lock(loop); }
    void unlock() const override { pa_threaded_mainloop_unlock(loop); }

    void setTone(std::optional<ToneClip> tone, const QString &path) override
    {
        PulseLoopLock lock(loop);
        keepTone(std::move(tone), path);
    }

    void wantStream() override
    {
        wanted = true;
        // The desktop sends sound elsewhere now: the beep follows it.
        if (stream && !drain && streamDeviceStale()) {
            closeStream();
        }
        if (!context) {
            connect();
        } else if (!stream && pa_context_get_state(context) == PA_CONTEXT_READY) {
            openStream();
        }
        // A stream still playing out the last tone is replaced once it is done.
    }

    /// Polls, the library having no wait of its own for a stream's state.
    std::optional<ToneFailure> waitForStream(Lock &lock, TimePoint deadline) override
    {
        // Only reports asked for from now on: the library's own, and its clock, were dated by
        // when their answer was read, which on a busy machine can be milliseconds late, and a
        // stream just started runs on its first one for seconds.
        const TimePoint since = SteadyClock::now();
        beepReport.reset();
        forgetTimingAsked();
        for (;;) {
            // The context is dropped only when it failed: this connection found no server.
            if (!context) {
                return ToneFailure::NoServer;
            }
            if (streamFailed && !stream) {
                return ToneFailure::NoStream;
            }
            if (isRunning() && reportTrusted(since)) {
                return std::nullopt;
            }
            askForTiming();
            lock.unlock();
            const bool late = SteadyClock::now() > deadline;
            if (!late) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            lock.lock();
            if (late) {
                return ToneFailure::NoStream;
            }
        }
    }

    ToneStart startTone(Lock &, TimePoint) override
    {
        // When the next byte written is heard, from the beep's own report. Without one, from the
        // library's latency of that byte: the tone starts that long after now, the clock read just
        // before the library reads its own (the same monotonic clock). That latency runs on the
        // library's clock, set going by the stream's first report and dated by when its answer
        // was read: on a busy machine, beeps on streams just opened were told 4-6 ms off.
        pa_usec_t latency = 0;
        int negative = 0;
        const TimePoint askedAt = SteadyClock::now();
        pa_stream_get_latency(stream, &latency, &negative);
        const std::optional<TimePoint> reported = nextByteHeardAt();
        const pa_timing_info *timing = pa_stream_get_timing_info(stream);
        const std::optional<OutputUse> through =
            useOf(streamDevice(), timing ? timing->sink_usec : 0);
        if (pa_stream_write(stream, clip.pcm.constData(), static_cast<size_t>(clip.pcm.size()),
                            nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            return ToneStart::failed(ToneFailure::Refused);
        }
        const auto ahead = std::chrono::microseconds(latency);
        return ToneStart::heardAt(reported.value_or(negative ? askedAt - ahead : askedAt + ahead),
                                  through);
    }

    void closeAfter(TimePoint toneEnd) override
    {
        writeSilence(pa_usec_to_bytes(pa_usec_t(std::chrono::microseconds(playOutMargin).count()),
                                      pa_stream_get_sample_spec(stream)));
        drain = pa_stream_drain(stream, &Engine::onDrained, this);
        toneEndsAt = toneEnd;
    }

    std::optional<ToneFailure> missing() override
    {
        {
            PulseLoopLock lock(loop);
            if (clip.pcm.isEmpty()) {
                return ToneFailure::NoTone;
            }
            // Kept once made: the warm-up uses it.
            if (!context) {
                connect();
            }
        }
        const TimePoint deadline = SteadyClock::now() + answerWait;
        for (;;) {
            {
                PulseLoopLock lock(loop);
                // Dropped when the connection failed.
                if (!context) {
                    return ToneFailure::NoServer;
                }
                if (pa_context_get_state(context) == PA_CONTEXT_READY) {
                    return std::nullopt;
                }
            }
            // Still connecting: the beep will tell.
            if (SteadyClock::now() > deadline) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::optional<OutputUse> current() override
    {
        {
            PulseLoopLock lock(loop);
            if (!context) {
                connect();
            }
        }
        const TimePoint deadline = SteadyClock::now() + devicesWait;
        for (;;) {
            {
                PulseLoopLock lock(loop);
                if (!context) {
                    return std::nullopt;
                }
                if (devicesKnown || SteadyClock::now() > deadline) {
                    const pa_timing_info *timing = isStreamReady() && streamDevice() == defaultSink
                                                       ? pa_stream_get_timing_info(stream)
                                                       : nullptr;
                    std::optional<OutputUse> use =
                        useOf(defaultSink, timing ? timing->sink_usec : 0);
                    if (use) {
                        use->delayKnown = timing != nullptr;
                    }
                    return use;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void rest() override
    {
        PulseLoopLock lock(loop);
        wanted = false;
        if (!stream || drain) {
            return;
        }
        if (!isStreamReady()) {
            // Nothing was played yet.
            closeStream();
            return;
        }
        // No tone: the drain's end is no underflow under one.
        toneEndsAt = SteadyClock::now();
        drain = pa_stream_drain(stream, &Engine::onDrained, this);
        if (!drain) {
            closeStream();
        }
    }

    StreamState state() const override
    {
        PulseLoopLock lock(loop);
        if (!stream) {
            return StreamState::Closed;
        }
        if (drain) {
            return StreamState::Closing;
        }
        if (isRunning()) {
            return StreamState::Running;
        }
        return StreamState::Opening;
    }

    pa_threaded_mainloop *loop = nullptr;
    const QByteArray server;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    /// Pending play-out before the stream closes.
    pa_operation *drain = nullptr;
    /// A report asked for by a waiting beep, until it comes, and when it was asked for.
    pa_operation *timingAsked = nullptr;
    TimePoint reportAskedAt;
    /// The server's report a beep is told from: when it was made, what it said, and how long it
    /// took to come back.
    struct Report
    {
        TimePoint madeAt;
        pa_usec_t sinkUsec = 0;
        int64_t readIndex = 0;
        SteadyClock::duration roundTrip{};
    };
    std::optional<Report> beepReport;
    /// The last stream the server was asked for failed or was taken away.
    bool streamFailed = false;
    /// When the tone written into the stream has played; nothing before a tone is written.
    std::optional<TimePoint> toneEndsAt;
    /// The underflows the server reported while a tone was due or playing.
    std::atomic<quint64> underflowsUnderTones{0};
    /// The queue kept ahead of the sink: short until the server first runs dry of a stream.
    std::atomic<pa_usec_t> leadUsec{quietLeadUsec};
    /// The next connection attempt after the server went away.
    pa_time_event *retry = nullptr;
    /// The sink the desktop sends sound to; empty when none is known.
    QString defaultSink;
    /// Every sink's description, by name.
    std::map<QString, QString> sinks;
    /// The default sink and the sinks are known since the connection.
    bool devicesKnown = false;
};

PulseToneOutput::PulseToneOutput(const QByteArray &server, const OutputCorrections *corrections)
    : ServerToneOutput(std::make_unique<Engine>(server), corrections)
{
}

PulseToneOutput::~PulseToneOutput() = default;

quint64 PulseToneOutput::underflowsUnderTones() const
{
    return static_cast<const Engine &>(engine()).underflowsUnderTones.load();
}

std::chrono::microseconds PulseToneOutput::lead() const
{
    return std::chrono::microseconds(static_cast<const Engine &>(engine()).leadUsec.load());
}

void PulseToneOutput::holdLoopForTesting(std::chrono::milliseconds howLong)
{
    const Engine &held = static_cast<const Engine &>(engine());
    PulseLoopLock lock(held.loop);
    std::this_thread::sleep_for(howLong);
}

} // namespace ubrin
