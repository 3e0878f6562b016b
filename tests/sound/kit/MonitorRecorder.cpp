/*
 * Records what a PulseAudio source delivers and works out the monotonic time at which a given
 * sample was played. A threaded mainloop runs onRead, which reduces each frame to one value and
 * adds an estimate of when the first sample was played. The caller's thread connects in start,
 * ends the stream in stop, and reads the results through accessors. Both threads share the
 * Engine's fields, so the caller's side touches them under the loop's lock.
 */
#include "MonitorRecorder.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace ubrin::soundtest {

namespace {

using namespace std::chrono_literals;

// Holds the loop's lock for a scope, so early returns, as in start, release it too.
class LoopLock
{
public:
    explicit LoopLock(pa_threaded_mainloop *loop) : m_loop(loop) { pa_threaded_mainloop_lock(loop); }
    ~LoopLock() { pa_threaded_mainloop_unlock(m_loop); }
    Q_DISABLE_COPY_MOVE(LoopLock)

private:
    pa_threaded_mainloop *m_loop;
};

} // namespace

struct MonitorRecorder::Engine
{
    Engine() : loop(pa_threaded_mainloop_new()) { pa_threaded_mainloop_start(loop); }

    // close takes the lock and gives it back before the loop is stopped: pa_threaded_mainloop_stop
    // waits for the loop's thread, which needs that lock to finish.
    ~Engine()
    {
        close();
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
    }

    Q_DISABLE_COPY_MOVE(Engine)

    void close()
    {
        LoopLock lock(loop);
        // The stream goes before the context it belongs to, and its callback first of all, so that
        // onRead gets no more calls. Nulling the pointers lets the destructor call close again
        // after stop. The frames and estimates stay, so they can still be read.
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

    // Runs on the loop's thread with the loop's lock already held, so it takes none itself.
    static void onRead(pa_stream *s, size_t, void *userdata)
    {
        auto *self = static_cast<Engine *>(userdata);
        const int channels = pa_stream_get_sample_spec(s)->channels;
        const size_t frameBytes = pa_frame_size(pa_stream_get_sample_spec(s));
        while (pa_stream_readable_size(s) > 0) {
            // The next sample to be read was played "latency" ago (ahead, for a negative one).
            pa_usec_t latency = 0;
            int negative = 0;
            // Asked before the peek, while frames.size() is still the index of the next sample to
            // be read. Without timing information yet the call fails, and the fragment is stored
            // without an estimate.
            if (pa_stream_get_latency(s, &latency, &negative) == 0) {
                const TimePoint now = SteadyClock::now();
                const auto age = std::chrono::microseconds(latency);
                const TimePoint playedAt = negative ? now + age : now - age;
                // Going back by the length of what is stored turns each report into an estimate of
                // the same instant: with 48000 frames stored at 48000 Hz, one second is taken off.
                const auto sinceFirst = std::chrono::duration_cast<SteadyClock::duration>(
                    std::chrono::duration<double>(double(self->frames.size()) / self->rate));
                self->firstSampleEstimates.push_back(playedAt - sinceFirst);
            }
            const void *data = nullptr;
            size_t bytes = 0;
            // Zero bytes means an empty buffer, which must not be dropped. A hole has null data
            // but a nonzero size, so it goes on to be stored and dropped.
            if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) {
                return;
            }
            const size_t count = bytes / frameBytes;
            const auto *pcm = static_cast<const qint16 *>(data);
            for (size_t f = 0; f < count; ++f) {
                qint16 loudest = 0;
                for (int c = 0; data && c < channels; ++c) {
                    const qint16 v = pcm[f * size_t(channels) + size_t(c)];
                    // The sign is kept, and widening to int lets -32768 be compared by its
                    // magnitude. On a tie the earlier channel stays.
                    loudest = std::abs(int(v)) > std::abs(int(loudest)) ? v : loudest;
                }
                // A hole in the record counts as silence.
                self->frames.push_back(loudest);
            }
            pa_stream_drop(s);
        }
    }

    pa_threaded_mainloop *loop;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    int rate = 0;
    std::vector<qint16> frames;
    std::vector<TimePoint> firstSampleEstimates;
};

MonitorRecorder::MonitorRecorder() : m_engine(std::make_unique<Engine>()) {}

MonitorRecorder::~MonitorRecorder() = default;

std::optional<QString> MonitorRecorder::start(const QByteArray &server, const QByteArray &source)
{
    Engine &e = *m_engine;
    {
        LoopLock lock(e.loop);
        e.context = pa_context_new(pa_threaded_mainloop_get_api(e.loop), "monitor recorder");
        if (pa_context_connect(e.context, server.isEmpty() ? nullptr : server.constData(),
                               PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            return QStringLiteral("cannot connect to ") + QString::fromUtf8(server);
        }
    }
    // One deadline for both waits below: time spent connecting the context is taken from the
    // stream's.
    const auto deadline = SteadyClock::now() + 5s;
    // Polls every 5 ms and sleeps without the lock, since the loop's thread needs it to move the
    // state forward.
    auto waitUntil = [&](auto ready) {
        for (;;) {
            {
                LoopLock lock(e.loop);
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
        LoopLock lock(e.loop);
        // Whatever the source's own rate and channels are, so the server converts nothing.
        const pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, 2};
        e.stream = pa_stream_new(e.context, "monitor", &spec, nullptr);
        pa_stream_set_read_callback(e.stream, &Engine::onRead, &e);
        pa_buffer_attr attr;
        attr.maxlength = static_cast<uint32_t>(-1);
        // Fragments of about 5 ms: 240 frames of 4 bytes, so 960 bytes at 48000 Hz stereo.
        attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(5000, &spec));
        attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
            PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_FIX_RATE | PA_STREAM_FIX_CHANNELS);
        if (pa_stream_connect_record(e.stream, source.constData(), &attr, flags) < 0) {
            return QStringLiteral("cannot record ") + QString::fromUtf8(source);
        }
    }
    if (!waitUntil([&] { return pa_stream_get_state(e.stream) == PA_STREAM_READY; })) {
        return QStringLiteral("cannot record ") + QString::fromUtf8(source);
    }
    LoopLock lock(e.loop);
    // The rate actually in use, which PA_STREAM_FIX_RATE allows to differ from the 48000 asked
    // for.
    e.rate = static_cast<int>(pa_stream_get_sample_spec(e.stream)->rate);
    return std::nullopt;
}

void MonitorRecorder::stop()
{
    m_engine->close();
}

std::vector<qint16> MonitorRecorder::samples() const
{
    LoopLock lock(m_engine->loop);
    return m_engine->frames;
}

int MonitorRecorder::sampleRate() const
{
    LoopLock lock(m_engine->loop);
    return m_engine->rate;
}

TimePoint MonitorRecorder::timeOfSample(qsizetype index) const
{
    LoopLock lock(m_engine->loop);
    // A copy, because nth_element reorders what it searches.
    std::vector<TimePoint> estimates = m_engine->firstSampleEstimates;
    if (estimates.empty() || m_engine->rate == 0) {
        return {};
    }
    // The median: single reports jitter, the sink's clock is the system's.
    auto middle = estimates.begin() + std::ptrdiff_t(estimates.size() / 2);
    std::nth_element(estimates.begin(), middle, estimates.end());
    // Sample 24000 at 48000 Hz lies 0.5 s after the first.
    return *middle + std::chrono::duration_cast<SteadyClock::duration>(
                         std::chrono::duration<double>(double(index) / m_engine->rate));
}

} // namespace ubrin::soundtest
