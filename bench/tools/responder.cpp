// SPDX-License-Identifier: GPL-3.0-or-later
// The robot in front of the screen: it listens to the null sink's monitor, finds each tone's
// first sample on the monitor's own timeline, and presses a key through XTest a set delay after
// it. Its own clock (CLOCK_MONOTONIC, as the program's) says when each press really went out.
//
//   ubrin-bench-responder [--pipewire-clock] SOURCE COMMAND-FD
//
// The sound server comes from PULSE_SERVER, the display from DISPLAY, the rate to record at from
// UBRIN_BENCH_MONITOR_RATE (48000 unless set: a graph forced to another rate is recorded at its
// own, so that no resampler stands between the frames and the graph's clock). With --pipewire-clock
// the monitor is recorded through PipeWire itself (PIPEWIRE_RUNTIME_DIR, PIPEWIRE_REMOTE) and dated
// by the graph's clock instead of the pulse protocol's latency reports; SOURCE is then still the
// sink's monitor, SINK.monitor. Commands, one a line on
// COMMAND-FD:
//   arm MS     press MS milliseconds after the next tone's first sample
//   disarm     forget an armed press that has not gone out
//   key        press now
//   quit
// Reports on stdout, one a line, times in microseconds of CLOCK_MONOTONIC:
//   priority realtime=0|1               whether the presses run at real-time priority
//   ready                               the monitor's timeline has settled
//   onset at_us=T heard_us=T spread_us=N    a tone began at T; we noticed it at heard_us; the
//                                           timeline's estimates then lay within N
//   press target_us=T before_us=T sent_us=T    an armed press went out (sent: after the flush)
//   key before_us=T sent_us=T
//   tone at_us=T length_us=N gap_us=N peak=N lost_us=N
//                                       a tone ended: from its first to its last loud frame, its
//                                       longest hole, its loudest sample, and what the
//                                       recording itself lost of it (then its wholeness and
//                                       its onset are not known)

#include "MonitorTimeline.h"
#include "PipeWireMonitor.h"
#include "ToneTracker.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <pulse/pulseaudio.h>

#include <pthread.h>
#include <sched.h>

#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

using ubrin::listening::MonitorTimeline;
using ubrin::listening::PipeWireMonitor;
using ubrin::listening::ToneTracker;

int monitorRate()
{
    const char *rate = std::getenv("UBRIN_BENCH_MONITOR_RATE");
    const int asked = rate ? std::atoi(rate) : 0;
    return asked > 0 ? asked : PipeWireMonitor::sampleRate;
}

const int sampleRate = monitorRate();
constexpr int channels = 2;
// The timeline from the last half second of reads (one every 5 ms), trusted once those agree
// within half a millisecond.
constexpr std::size_t timelineReads = 100;
constexpr std::int64_t settledSpreadNs = 500'000;
// The last stretch before a press is spun, not slept: a sleep wakes up late.
constexpr std::int64_t spinNs = 300'000;

std::int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

long long micros(std::int64_t ns)
{
    return static_cast<long long>(ns / 1000);
}

std::mutex outputMutex;

void report(const char *format, ...)
{
    std::lock_guard lock(outputMutex);
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "ubrin-bench-responder: %s\n", what);
    std::exit(1);
}

/// The keyboard, through XTest. Both the press thread and the command reader use it.
class Keyboard
{
public:
    Keyboard()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display) {
            fail("cannot open the display");
        }
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
            fail("the display has no XTest");
        }
        m_key = XKeysymToKeycode(m_display, XK_a);
    }

    /// Presses and releases the key; when the press was handed over, and when it left.
    std::pair<std::int64_t, std::int64_t> press()
    {
        std::lock_guard lock(m_mutex);
        const std::int64_t before = monotonicNs();
        XTestFakeKeyEvent(m_display, m_key, True, CurrentTime);
        XFlush(m_display);
        const std::int64_t sent = monotonicNs();
        XTestFakeKeyEvent(m_display, m_key, False, CurrentTime);
        XFlush(m_display);
        return {before, sent};
    }

private:
    std::mutex m_mutex;
    Display *m_display = nullptr;
    KeyCode m_key = 0;
};

/// Armed presses, handed from the ear to the press thread.
struct PressQueue
{
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::int64_t> armedDelayNs;
    std::optional<std::int64_t> targetNs;
    bool quit = false;
};

void sleepUntil(std::int64_t ns)
{
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

/// The presses go out on time even on a busy machine: real-time priority where we may have it.
bool raisePriority()
{
    sched_param param{};
    param.sched_priority = 50;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

void pressLoop(PressQueue &queue, Keyboard &keyboard)
{
    report("priority realtime=%d", raisePriority() ? 1 : 0);
    for (;;) {
        std::int64_t target = 0;
        {
            std::unique_lock lock(queue.mutex);
            queue.changed.wait(lock, [&] { return queue.quit || queue.targetNs; });
            if (queue.quit) {
                return;
            }
            target = *queue.targetNs;
            queue.targetNs.reset();
        }
        sleepUntil(target - spinNs);
        while (monotonicNs() < target) {
        }
        const auto [before, sent] = keyboard.press();
        report("press target_us=%lld before_us=%lld sent_us=%lld", micros(target), micros(before),
               micros(sent));
    }
}

/// The monitor's recording and what it hears, on the sound server's loop thread.
struct Ear
{
    explicit Ear(PressQueue &q) : queue(q) {}

    PressQueue &queue;
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    MonitorTimeline timeline{sampleRate, timelineReads};
    ToneTracker tracker{sampleRate};
    PipeWireMonitor native{sampleRate};
    bool readyReported = false;
    std::int64_t toneStartNs = 0;

    void onset(std::int64_t frame)
    {
        const std::int64_t at = timeline.playedAt(frame);
        toneStartNs = at;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.armedDelayNs) {
                queue.targetNs = at + *queue.armedDelayNs;
                queue.armedDelayNs.reset();
                queue.changed.notify_all();
            }
        }
        report("onset at_us=%lld heard_us=%lld spread_us=%lld", micros(at), micros(monotonicNs()),
               micros(timeline.spread()));
    }

    void toneEnded(const ToneTracker::Tone &tone)
    {
        const std::int64_t frameNs = 1'000'000'000 / sampleRate;
        report("tone at_us=%lld length_us=%lld gap_us=%lld peak=%d lost_us=%lld",
               micros(toneStartNs), micros((tone.lastFrame - tone.firstFrame + 1) * frameNs),
               micros(tone.longestGap * frameNs), tone.peak, micros(tone.lostFrames * frameNs));
    }

    static void onRead(pa_stream *s, size_t, void *userdata)
    {
        auto *self = static_cast<Ear *>(userdata);
        const size_t frameBytes = pa_frame_size(pa_stream_get_sample_spec(s));
        while (pa_stream_readable_size(s) > 0) {
            // The next frame to be read was played "latency" ago (ahead, when negative).
            pa_usec_t latency = 0;
            int negative = 0;
            if (pa_stream_get_latency(s, &latency, &negative) == 0) {
                const std::int64_t age = std::int64_t(latency) * 1000;
                const std::int64_t now = monotonicNs();
                self->timeline.addEstimate(self->tracker.frames(),
                                           negative ? now + age : now - age);
            }
            const void *data = nullptr;
            size_t bytes = 0;
            if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) {
                return;
            }
            const auto count = static_cast<std::int64_t>(bytes / frameBytes);
            if (!data) {
                self->tracker.skip(count);
            } else {
                const auto *pcm = static_cast<const std::int16_t *>(data);
                for (std::int64_t f = 0; f < count; ++f) {
                    int loudest = 0;
                    for (int c = 0; c < channels; ++c) {
                        const int v = pcm[f * channels + c];
                        loudest = std::abs(v) > std::abs(loudest) ? v : loudest;
                    }
                    self->feed(loudest);
                }
            }
            pa_stream_drop(s);
            self->reportEnded();
        }
        self->reportReadyOnce();
    }

    void feed(int frame)
    {
        if (tracker.feed(frame)) {
            onset(tracker.frames() - 1);
        }
        reportEnded();
    }

    void reportEnded()
    {
        if (const auto ended = tracker.takeEnded()) {
            toneEnded(*ended);
        }
    }

    void reportReadyOnce()
    {
        if (!readyReported && timeline.estimates() >= timelineReads &&
            timeline.spread() < settledSpreadNs) {
            readyReported = true;
            report("ready");
        }
    }

    /// Every graph cycle comes dated by PipeWire's clock; the same timeline takes those dates.
    void startNative(const std::string &source)
    {
        const std::string suffix = ".monitor";
        const std::string sink =
            source.size() > suffix.size() &&
                    source.compare(source.size() - suffix.size(), suffix.size(), suffix) == 0
                ? source.substr(0, source.size() - suffix.size())
                : source;
        const auto failure = native.start(
            sink, [this](const std::int16_t *frames, std::size_t count, std::int64_t playedNs) {
                if (!frames) {
                    tracker.skip(std::int64_t(count));
                    reportEnded();
                    return;
                }
                timeline.addEstimate(tracker.frames(), playedNs);
                for (std::size_t f = 0; f < count; ++f) {
                    feed(frames[f]);
                }
                reportReadyOnce();
            });
        if (failure) {
            fail(failure->c_str());
        }
    }

    void start(const char *source)
    {
        loop = pa_threaded_mainloop_new();
        if (!loop || pa_threaded_mainloop_start(loop) < 0) {
            fail("cannot start the sound loop");
        }
        pa_threaded_mainloop_lock(loop);
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "ubrin-bench-responder");
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            fail("cannot connect to the sound server");
        }
        pa_threaded_mainloop_unlock(loop);
        waitFor([&] { return pa_context_get_state(context) == PA_CONTEXT_READY; },
                "the sound server did not answer");

        pa_threaded_mainloop_lock(loop);
        const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, std::uint32_t(sampleRate), channels};
        stream = pa_stream_new(context, "monitor", &sampleFormat, nullptr);
        pa_stream_set_read_callback(stream, &Ear::onRead, this);
        pa_buffer_attr attr;
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(5000, &sampleFormat));
        attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
        if (pa_stream_connect_record(stream, source, &attr, flags) < 0) {
            fail("cannot record the monitor");
        }
        pa_threaded_mainloop_unlock(loop);
        waitFor([&] { return pa_stream_get_state(stream) == PA_STREAM_READY; },
                "the monitor's recording did not start");
    }

    template <typename Ready> void waitFor(Ready ready, const char *failure)
    {
        for (int tries = 0; tries < 1000; ++tries) {
            pa_threaded_mainloop_lock(loop);
            const bool done = ready();
            pa_threaded_mainloop_unlock(loop);
            if (done) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        fail(failure);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    const bool pipeWireClock = argc == 4 && std::strcmp(argv[1], "--pipewire-clock") == 0;
    if (argc != 3 && !pipeWireClock) {
        std::fprintf(stderr, "usage: %s [--pipewire-clock] SOURCE COMMAND-FD\n", argv[0]);
        return 2;
    }
    const char *source = argv[argc - 2];
    FILE *commands = fdopen(std::atoi(argv[argc - 1]), "r");
    if (!commands) {
        fail("cannot read the commands");
    }
    Keyboard keyboard;
    PressQueue queue;
    std::thread presser(pressLoop, std::ref(queue), std::ref(keyboard));
    Ear ear(queue);
    if (pipeWireClock) {
        ear.startNative(source);
    } else {
        ear.start(source);
    }

    char line[256];
    while (std::fgets(line, sizeof line, commands)) {
        double ms = 0.0;
        if (std::sscanf(line, "arm %lf", &ms) == 1) {
            std::lock_guard lock(queue.mutex);
            queue.armedDelayNs = static_cast<std::int64_t>(ms * 1e6);
        } else if (std::strncmp(line, "disarm", 6) == 0) {
            std::lock_guard lock(queue.mutex);
            queue.armedDelayNs.reset();
        } else if (std::strncmp(line, "key", 3) == 0) {
            const auto [before, sent] = keyboard.press();
            report("key before_us=%lld sent_us=%lld", micros(before), micros(sent));
        } else if (std::strncmp(line, "quit", 4) == 0) {
            break;
        }
    }
    {
        std::lock_guard lock(queue.mutex);
        queue.quit = true;
        queue.changed.notify_all();
    }
    presser.join();
    // The sound loop and the display go with the process.
    std::_Exit(0);
}
