// SPDX-License-Identifier: GPL-3.0-or-later
#include "MonitorRecorder.h"

#include "PipeWireMonitor.h"
#include "PulseLoopLock.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace ubrin::listening {

namespace {

using namespace std::chrono_literals;

// Reports agree within settledSpread over settledWindow frames of their own, and put the samples
// no further than a reader's few fragments from now: they have settled. Until then they may
// hold on to the sink's former latency, more than half a second.
constexpr auto settledSpread = 500us;
// Ten of the 5 ms fragments that start() asks for.
constexpr auto settledDistance = 50ms;
// At 48000 Hz this is 14400 frames, which the recording must hold before it can count as settled.
constexpr double settledWindowSeconds = 0.3;

} // namespace

// What the caller's thread and the audio callbacks share. The lock of the pulse loop guards it
// under either clocking: with PipeWire's clock no pulse stream exists, and the loop serves just
// for its lock.
struct MonitorRecorder::Engine
{
    /// When the sample at an index was played, as the server told it at that point.
    struct Estimate
    {
        qsizetype index;
        TimePoint playedAt;
        /// How far the sample lies from the moment of the report, either way.
        SteadyClock::duration distance;
    };

    Engine() : loop(pa_threaded_mainloop_new()) { pa_threaded_mainloop_start(loop); }

    ~Engine()
    {
        // Stream and context belong to the loop, so they go while it still runs. close() has
        // released the lock by the time the loop's thread is stopped, which that thread needs in
        // order to end.
        close();
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
    }

    Q_DISABLE_COPY_MOVE(Engine)

    void close()
    {
        // Can be called twice, as stop() and then the destructor do: the pointers are nulled once
        // released. Frames, estimates and holes stay, so a stopped recording can still be read.
        PulseLoopLock lock(loop);
        if (stream) {
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
            stream = nullptr;
        }
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
    }

    // Runs on the loop's thread with its lock already held, so it appends without locking. It
    // takes every fragment that is ready, dating each one before reading it.
    static void onRead(pa_stream *s, size_t, void *userdata)
    {
        auto *self = static_cast<Engine *>(userdata);
        const int channels = pa_stream_get_sample_spec(s)->channels;
        // Taken from the stream and not from the format asked for, since the server may have put
        // its own rate and channel count in place.
        const size_t frameBytes = pa_frame_size(pa_stream_get_sample_spec(s));
        while (pa_stream_readable_size(s) > 0) {
            // The next sample to be read was played "latency" ago (ahead, for a negative one).
            pa_usec_t latency = 0;
            int negative = 0;
            // Has to come before the fragment is taken: the latency is that of the next unread
            // sample, whose index is the present size of frames. Until the first timing report
            // arrives the call fails, and the fragment is kept without an estimate.
            if (pa_stream_get_latency(s, &latency, &negative) == 0) {
                const TimePoint now = SteadyClock::now();
                const auto age = std::chrono::microseconds(latency);
                // A latency of 20 ms puts the sample at now - 20 ms; a negative one of 3 ms puts
                // it at now + 3 ms. The age itself is positive in both cases and serves as the
                // distance.
                const TimePoint playedAt = negative ? now + age : now - age;
                self->estimates.push_back({qsizetype(self->frames.size()), playedAt, age});
            }
            const void *data = nullptr;
            size_t bytes = 0;
            // With no bytes there is no fragment to drop, so this leaves before pa_stream_drop().
            if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) {
                return;
            }
            const size_t count = bytes / frameBytes;
            // Null data with a length is a hole. Its start is noted before the zeros are appended,
            // so that it points at the first of them.
            if (!data) {
                self->holes.push_back({qsizetype(self->frames.size()), qsizetype(count)});
            }
            const auto *pcm = static_cast<const qint16 *>(data);
            for (size_t f = 0; f < count; ++f) {
                qint16 loudest = 0;
                for (int c = 0; data && c < channels; ++c) {
                    const qint16 v = pcm[f * size_t(channels) + size_t(c)];
                    // Keeps the sign: of -900 and 700 the frame becomes -900. Comparing as int
                    // leaves room for the magnitude of -32768.
                    loudest = std::abs(int(v)) > std::abs(int(loudest)) ? v : loudest;
                }
                // A hole in the record counts as silence.
                self->frames.push_back(loudest);
            }
            // Needed for a hole as well, or the next peek would return the same fragment again.
            pa_stream_drop(s);
        }
    }

    // Carries an estimate back to frame 0 so that reports at different indices can be compared:
    // index 4800 at 48000 Hz gives playedAt - 100 ms. Needs a rate other than zero.
    TimePoint firstSampleTime(const Estimate &estimate) const
    {
        return estimate.playedAt -
               std::chrono::duration_cast<SteadyClock::duration>(
                   std::chrono::duration<double>(double(estimate.index) / rate));
    }

    // Looks at the newest reports only. It says no until the rate is known, ten reports are in and
    // a full window of frames has been recorded.
    bool hasSettled() const
    {
        if (rate == 0 || estimates.size() < 10) {
            return false;
        }
        const auto windowFrames = qsizetype(settledWindowSeconds * rate);
        if (estimates.back().index < windowFrames) {
            return false;
        }
        TimePoint low = TimePoint::max();
        TimePoint high = TimePoint::min();
        // Newest first. Indices never decrease along the vector, so the first report outside the
        // window ends the search.
        for (auto it = estimates.rbegin();
             it != estimates.rend() && estimates.back().index - it->index <= windowFrames; ++it) {
            low = std::min(low, firstSampleTime(*it));
            high = std::max(high, firstSampleTime(*it));
            if (it->distance > settledDistance) {
                return false;
            }
        }
        return high - low < settledSpread;
    }

    pa_threaded_mainloop *loop;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    // Zero until the server's format is known; hasSettled() and datingsOf() take zero as "cannot
    // tell".
    int rate = 0;
    std::vector<qint16> frames;
    std::vector<Estimate> estimates;
    std::vector<MonitorRecorder::Stretch> holes;
    /// Estimates before this index are from the sink settling on its new latency.
    qsizetype settledFrom = 0;
};

MonitorRecorder::Clocking MonitorRecorder::sessionClocking()
{
    return PipeWireMonitor::sessionIsPipeWire() ? Clocking::PipeWireGraph : Clocking::PulseLatency;
}

const char *MonitorRecorder::clockingName(Clocking clocking)
{
    return clocking == Clocking::PipeWireGraph ? "PipeWire graph clock" : "pulse latency reports";
}

MonitorRecorder::MonitorRecorder(Clocking clocking)
    : m_engine(std::make_unique<Engine>()), m_clocking(clocking)
{
}

MonitorRecorder::~MonitorRecorder()
{
    stop();
}

// Records through PipeWire itself into the same Engine, so the reading methods need not know which
// clock was used. settledFrom stays 0, which makes every estimate count.
std::optional<QString> MonitorRecorder::startNative(const QByteArray &source)
{
    Engine &e = *m_engine;
    {
        PulseLoopLock lock(e.loop);
        e.rate = PipeWireMonitor::sampleRate;
    }
    const QByteArray suffix = QByteArrayLiteral(".monitor");
    const bool ofSink = source.endsWith(suffix);
    // "ubrin_null.monitor" becomes the sink "ubrin_null" with ofSink set; a name without the
    // suffix is passed on whole, as a source.
    const QByteArray sink = ofSink ? source.chopped(suffix.size()) : source;
    // The handler given to it refers to the Engine, so this object has to be gone before the
    // Engine is.
    m_native = std::make_unique<PipeWireMonitor>();
    // Every cycle is dated by the graph's clock itself: nothing to settle, nothing to smooth.
    const auto failure = m_native->start(
        sink.toStdString(),
        [&e](const std::int16_t *frames, std::size_t count, std::int64_t ns) {
            // Called from PipeWire's thread and not from the pulse loop's, so unlike onRead() it
            // has to take the lock itself.
            PulseLoopLock lock(e.loop);
            // PipeWire's nanoseconds are on the monotonic clock, which steady_clock also reads on
            // Linux, so they become a time point without conversion.
            const TimePoint playedAt{std::chrono::nanoseconds(ns)};
            // The distance stays zero: hasSettled() is its one reader, and this path does not call
            // it.
            e.estimates.push_back({qsizetype(e.frames.size()), playedAt, {}});
            if (frames) {
                e.frames.insert(e.frames.end(), frames, frames + count);
            } else {
                // A hole in the record counts as silence.
                e.holes.push_back({qsizetype(e.frames.size()), qsizetype(count)});
                e.frames.insert(e.frames.end(), count, 0);
            }
        },
        ofSink);
    if (failure) {
        m_native.reset();
        return QString::fromStdString(*failure);
    }
    return std::nullopt;
}

// Under the pulse protocol this goes through three waits: for the context, for the stream and for
// settled timing. After a failure the context and stream remain until stop() or the destructor
// releases them.
std::optional<QString> MonitorRecorder::start(const QByteArray &server, const QByteArray &source)
{
    if (m_clocking == Clocking::PipeWireGraph) {
        return startNative(source);
    }
    Engine &e = *m_engine;
    {
        PulseLoopLock lock(e.loop);
        e.context = pa_context_new(pa_threaded_mainloop_get_api(e.loop), "monitor recorder");
        if (pa_context_connect(e.context, server.isEmpty() ? nullptr : server.constData(),
                               PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            return QStringLiteral("cannot connect to ") + QString::fromUtf8(server);
        }
    }
    // One deadline for all three waits together: if connecting takes 4 s, 6 s are left for the
    // rest.
    const auto deadline = SteadyClock::now() + 10s;
    auto waitUntil = [&](auto ready) {
        for (;;) {
            {
                // Held for the check alone. Were it kept during the sleep, the loop's thread could
                // not run the callbacks that make the condition true.
                PulseLoopLock lock(e.loop);
                if (ready()) {
                    return true;
                }
            }
            if (SteadyClock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(5ms);
        }
    };
    if (!waitUntil([&] { return pa_context_get_state(e.context) == PA_CONTEXT_READY; })) {
        return QStringLiteral("no sound server at ") + QString::fromUtf8(server);
    }
    {
        PulseLoopLock lock(e.loop);
        // Whatever the source's own rate and channels are, so the server converts nothing.
        const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, 48000, 2};
        e.stream = pa_stream_new(e.context, "monitor", &sampleFormat, nullptr);
        pa_stream_set_read_callback(e.stream, &Engine::onRead, &e);
        pa_buffer_attr attr;
        attr.maxlength = static_cast<uint32_t>(-1);
        // 5 ms at 48000 Hz is 240 frames of 4 bytes, so 960 bytes. Small fragments also mean
        // frequent estimates.
        attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(5000, &sampleFormat));
        attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
        // Interpolation with automatic updates lets onRead() get a latency for each fragment
        // without a round trip to the server. The two FIX flags let the server replace the rate
        // and channels given above.
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
            PA_STREAM_FIX_RATE | PA_STREAM_FIX_CHANNELS);
        if (pa_stream_connect_record(e.stream, source.constData(), &attr, flags) < 0) {
            return QStringLiteral("cannot record ") + QString::fromUtf8(source);
        }
    }
    if (!waitUntil([&] { return pa_stream_get_state(e.stream) == PA_STREAM_READY; })) {
        return QStringLiteral("cannot record ") + QString::fromUtf8(source);
    }
    {
        PulseLoopLock lock(e.loop);
        // The rate the server settled on, which may differ from the 48000 asked for. hasSettled()
        // returns false until this is set.
        e.rate = static_cast<int>(pa_stream_get_sample_spec(e.stream)->rate);
    }
    // A new low-latency reader makes the sink shorten its latency: what it had rendered ahead
    // plays out first, and the timing reports take a second or so to settle.
    if (!waitUntil([&] { return e.hasSettled(); })) {
        return QStringLiteral("the timing of ") + QString::fromUtf8(source) +
               QStringLiteral(" does not settle");
    }
    PulseLoopLock lock(e.loop);
    // The frames recorded while settling stay in samples(), but their reports no longer date
    // anything.
    e.settledFrom = qsizetype(e.frames.size());
    return std::nullopt;
}

void MonitorRecorder::stop()
{
    // The native stream ends first, since its handler still writes to the Engine and takes its
    // loop's lock.
    if (m_native) {
        m_native->stop();
        m_native.reset();
    }
    m_engine->close();
}

std::vector<qint16> MonitorRecorder::samples() const
{
    PulseLoopLock lock(m_engine->loop);
    return m_engine->frames;
}

std::vector<MonitorRecorder::Stretch> MonitorRecorder::recordingHoles() const
{
    PulseLoopLock lock(m_engine->loop);
    return m_engine->holes;
}

qsizetype MonitorRecorder::frameCount() const
{
    PulseLoopLock lock(m_engine->loop);
    return qsizetype(m_engine->frames.size());
}

int MonitorRecorder::sampleRate() const
{
    PulseLoopLock lock(m_engine->loop);
    return m_engine->rate;
}

// Takes no lock itself, because timeOfSample() and datingSpread() need it held over the whole
// calculation.
std::vector<TimePoint> MonitorRecorder::datingsOf(qsizetype index) const
{
    const Engine &e = *m_engine;
    std::vector<TimePoint> candidates;
    if (e.rate == 0) {
        return candidates;
    }
    // The sink's clock may run a few hundred ppm off the system's (a null sink's does), so only
    // reports from around that sample count.
    const auto frameTime = [&](qsizetype frames) {
        return std::chrono::duration_cast<SteadyClock::duration>(
            std::chrono::duration<double>(double(frames) / e.rate));
    };
    // Half a second to either side, 24000 frames at 48000 Hz. A clock 200 ppm off drifts just 0.1
    // ms over that distance.
    const qsizetype window = e.rate / 2;
    for (const Engine::Estimate &estimate : e.estimates) {
        if (estimate.index >= e.settledFrom && std::abs(estimate.index - index) <= window) {
            // Moves the report to the index asked for: one at 48000 places sample 48480 10 ms
            // later, at 48000 Hz. An index before the report gives a negative step.
            candidates.push_back(estimate.playedAt + frameTime(index - estimate.index));
        }
    }
    return candidates;
}

TimePoint MonitorRecorder::timeOfSample(qsizetype index) const
{
    PulseLoopLock lock(m_engine->loop);
    std::vector<TimePoint> candidates = datingsOf(index);
    if (candidates.empty()) {
        return {};
    }
    // Their median shrugs off single jittery reports.
    auto middle = candidates.begin() + std::ptrdiff_t(candidates.size() / 2);
    // A partial sort is enough for the median. With an even count it is the upper of the middle
    // two: of four candidates, the third smallest.
    std::nth_element(candidates.begin(), middle, candidates.end());
    return *middle;
}

// A single report also gives zero, as there is nothing to compare it with.
SteadyClock::duration MonitorRecorder::datingSpread(qsizetype index) const
{
    PulseLoopLock lock(m_engine->loop);
    const std::vector<TimePoint> candidates = datingsOf(index);
    if (candidates.empty()) {
        return {};
    }
    const auto [low, high] = std::minmax_element(candidates.begin(), candidates.end());
    return *high - *low;
}

} // namespace ubrin::listening
