// SPDX-License-Identifier: GPL-3.0-or-later
// Plays beeps through the PulseAudio output as the program does, into a pipe sink whose far end
// this program reads at the pace of the steady clock, as a sound card plays: a frame is heard
// when its turn comes on that clock. So the heard onset is dated without any report of the
// server's, unlike sound-onset-bench, whose truth comes from the same server's latency reports.
//   tools/pulse-session.sh run pipe-dac-bench [beeps [wait-ms]]
// One line per beep, then the summary:
//   beep error_us=N length_us=N gap_us=N starved=N [monitor_error_us=N]
// error = the onset the output told - the onset heard here. starved counts the times the card
// found the pipe short of a frame it was due to play while the tone was under way: that tone's
// dating is void and it is left out. monitor_error is the same onset told against the pipe sink's
// monitor, recorded and dated as sound-onset-bench dates its truth on PulseAudio: the two truths
// side by side on the same beeps.

#include "MonitorRecorder.h"
#include "OnsetComparison.h"
#include "PulseToneOutput.h"
#include "ToneFile.h"
#include "ToneTracker.h"
#include "kit/BeepCycle.h"

#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

using namespace ubrin;
using namespace std::chrono_literals;

namespace {

constexpr int rate = 48000;
constexpr int channels = 2;
constexpr int frameBytes = 2 * channels;
// Two pages: the sink writes its next page while the card plays the last one. With one page it
// could only write into an empty pipe, and the card would run dry before every write.
constexpr int pipeBytes = 8192;
// How often the card takes its due frames. Between two takes the pipe holds up to this much more
// than a real card's buffer would: the latency the sink reports is late by half of it on average.
constexpr auto cardTick = 100us;

struct HeardTone
{
    TimePoint onset;
    double lengthMs = 0;
    double gapMs = 0;
    int starved = 0;
};

/// The far end of the pipe, read as a sound card plays: once a frame is there, frame k after
/// it is played at t0 + k / rate. When the pipe runs dry the card stops, and starts again on a
/// new t0 with the next frame that comes (a sink left idle writes nothing).
class PipeCard
{
public:
    explicit PipeCard(int fd) : m_fd(fd), m_thread([this] { run(); }) {}
    ~PipeCard() { stop(); }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    std::vector<HeardTone> tones()
    {
        std::lock_guard lock(m_mutex);
        return m_tones;
    }

private:
    void run()
    {
        std::vector<char> buffer;
        bool playing = false;
        TimePoint t0;
        std::int64_t played = 0;
        while (!m_stop) {
            const TimePoint now = SteadyClock::now();
            int available = 0;
            ioctl(m_fd, FIONREAD, &available);
            const std::int64_t there = available / frameBytes;
            if (!playing && there > 0) {
                playing = true;
                t0 = now;
                played = 0;
            }
            if (playing) {
                const auto elapsed = std::chrono::duration<double>(now - t0).count();
                const std::int64_t due = std::int64_t(elapsed * rate) + 1 - played;
                const std::int64_t take = std::min(due, there);
                if (take > 0) {
                    buffer.resize(std::size_t(take * frameBytes));
                    const ssize_t got = read(m_fd, buffer.data(), buffer.size());
                    const std::int64_t frames = got > 0 ? got / frameBytes : 0;
                    for (std::int64_t j = 0; j < frames; ++j) {
                        const auto *sample =
                            reinterpret_cast<const qint16 *>(buffer.data() + j * frameBytes);
                        int loudest = 0;
                        for (int c = 0; c < channels; ++c) {
                            loudest = std::max(loudest, std::abs(int(sample[c])));
                        }
                        const TimePoint at =
                            t0 + std::chrono::duration_cast<SteadyClock::duration>(
                                     std::chrono::duration<double>(double(played + j) / rate));
                        hear(loudest, at);
                    }
                    played += frames;
                }
                if (due > there) {
                    // Dry: a card would play silence here, and the tone under way has a hole.
                    playing = false;
                    if (m_tracker.frames() > 0 && m_inTone) {
                        ++m_starvedInTone;
                    }
                }
            }
            std::this_thread::sleep_for(cardTick);
        }
        m_tracker.finish();
        collect();
    }

    void hear(int sample, TimePoint at)
    {
        if (m_tracker.feed(sample)) {
            m_inTone = true;
            m_onset = at;
            m_starvedInTone = 0;
        }
        collect();
    }

    void collect()
    {
        if (const auto ended = m_tracker.takeEnded()) {
            std::lock_guard lock(m_mutex);
            m_tones.push_back({.onset = m_onset,
                               .lengthMs = 1000.0 * double(ended->frames()) / rate,
                               .gapMs = 1000.0 * double(ended->longestGap) / rate,
                               .starved = m_starvedInTone});
            m_inTone = false;
        }
    }

    const int m_fd;
    std::atomic<bool> m_stop{false};
    listening::ToneTracker m_tracker{rate};
    bool m_inTone = false;
    TimePoint m_onset;
    int m_starvedInTone = 0;
    std::mutex m_mutex;
    std::vector<HeardTone> m_tones;
    std::thread m_thread;
};

bool pactl(const QStringList &arguments, QByteArray *out = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        std::fprintf(stderr, "pactl %s: %s\n", qPrintable(arguments.join(u' ')),
                     process.readAllStandardError().constData());
        return false;
    }
    if (out) {
        *out = process.readAllStandardOutput().trimmed();
    }
    return true;
}

void print(const char *what, std::vector<double> values)
{
    if (values.empty()) {
        return;
    }
    std::sort(values.begin(), values.end());
    const double n = double(values.size());
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / n;
    double squares = 0;
    for (double v : values) {
        squares += (v - mean) * (v - mean);
    }
    const double sd = values.size() > 1 ? std::sqrt(squares / (n - 1)) : 0;
    std::printf("%-38s mean %.3f  sd %.3f  min %.3f  median %.3f  max %.3f ms\n", what, mean, sd,
                values.front(), values[values.size() / 2], values.back());
}

} // namespace

int main(int argc, char *argv[])
{
    const int beeps = argc > 1 ? std::atoi(argv[1]) : 100;
    const auto wait = std::chrono::milliseconds(argc > 2 ? std::atoi(argv[2]) : 1000);
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        std::fprintf(stderr, "run me through tools/pulse-session.sh run\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString tone = dir.filePath(QString::fromUtf16(toneFileName));
    if (const auto failure = Constuction_Sound(3000, 3000, tone)) {
        std::fprintf(stderr, "%s\n", qPrintable(*failure));
        return 1;
    }
    const QString fifo = dir.filePath(QStringLiteral("card"));
    QByteArray module;
    if (!pactl({QStringLiteral("load-module"), QStringLiteral("module-pipe-sink"),
                QStringLiteral("file=") + fifo, QStringLiteral("sink_name=ubrin_card"),
                QStringLiteral("format=s16le"), QStringLiteral("rate=%1").arg(rate),
                QStringLiteral("channels=%1").arg(channels)},
               &module) ||
        !pactl({QStringLiteral("set-default-sink"), QStringLiteral("ubrin_card")})) {
        return 1;
    }
    const int fd = open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || fcntl(fd, F_SETPIPE_SZ, pipeBytes) < 0) {
        std::perror("the pipe sink's fifo");
        return 1;
    }
    PipeCard card(fd);
    // Silence played into the sink all along, as a sound card plays between sounds: the sink never
    // idles, so the card never runs dry between beeps and the monitor's dates settle.
    QProcess silence;
    silence.start(QStringLiteral("pacat"),
                  {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                   QStringLiteral("--rate=%1").arg(rate),
                   QStringLiteral("--channels=%1").arg(channels),
                   QStringLiteral("--device=ubrin_card"), QStringLiteral("/dev/zero")});
    if (!silence.waitForStarted()) {
        std::fprintf(stderr, "pacat did not start\n");
        return 1;
    }
    using Clocking = listening::MonitorRecorder::Clocking;
    listening::MonitorRecorder monitor(Clocking::PulseLatency);
    if (const auto failure = monitor.start(qgetenv("PULSE_SERVER"), "ubrin_card.monitor")) {
        std::fprintf(stderr, "the pipe sink's monitor: %s\n", qPrintable(*failure));
        return 1;
    }
    std::vector<TimePoint> reported;
    {
        PulseToneOutput output(qgetenv("PULSE_SERVER"));
        output.loadTone(tone);
        for (int i = 0; i < beeps; ++i) {
            const auto timing = soundtest::runBeepCycle(output, tone, wait);
            if (!timing) {
                std::fprintf(stderr, "beep %d: the stream did not open or close\n", i);
                return 1;
            }
            reported.push_back(timing->reported);
        }
        std::this_thread::sleep_for(300ms);
        card.stop();
        monitor.stop();
        const double toneMs = 3000.0 * 1000.0 / 22050.0;
        const auto byMonitor = listening::compareOnsets(monitor, reported, toneMs);
        std::vector<double> monitorErrors;
        const std::vector<HeardTone> heard = card.tones();
        std::vector<double> errors;
        int unheard = 0, starved = 0, whole = 0;
        for (std::size_t i = 0; i < reported.size(); ++i) {
            const TimePoint told = reported[i];
            const auto near = std::find_if(heard.begin(), heard.end(), [&](const HeardTone &h) {
                return std::chrono::abs(h.onset - told) < 50ms;
            });
            if (near == heard.end()) {
                ++unheard;
                continue;
            }
            const double errorUs =
                std::chrono::duration<double, std::micro>(told - near->onset).count();
            std::printf("beep error_us=%.0f length_us=%.0f gap_us=%.0f starved=%d", errorUs,
                        near->lengthMs * 1e3, near->gapMs * 1e3, near->starved);
            if (byMonitor.unheard == 0 && i < byMonitor.errorsMs.size()) {
                std::printf(" monitor_error_us=%.0f", byMonitor.errorsMs[i] * 1e3);
                if (near->starved == 0) {
                    monitorErrors.push_back(byMonitor.errorsMs[i]);
                }
            }
            std::printf("\n");
            if (near->starved > 0) {
                ++starved;
                continue;
            }
            errors.push_back(errorUs / 1000.0);
            whole += std::abs(near->lengthMs - toneMs) < 0.5 && near->gapMs < 0.5 ? 1 : 0;
        }
        std::printf("beeps %d, wait %lld ms, heard onsets dated by a card reading the pipe sink "
                    "on the steady clock\n",
                    beeps, static_cast<long long>(wait.count()));
        std::printf("judged %zu, unheard %d, starved %d, whole %d\n", errors.size(), unheard,
                    starved, whole);
        print("reported - heard onset, the card", errors);
        print("reported - heard onset, the monitor", monitorErrors);
    }
    silence.terminate();
    silence.waitForFinished();
    close(fd);
    pactl({QStringLiteral("unload-module"), QString::fromUtf8(module)});
    return 0;
}
