// SPDX-License-Identifier: GPL-3.0-or-later
// Plays beeps through the audio layer as the program does (warm up, wait, beep, rest) and
// compares the onset it reports with the onset heard on the session's monitor.
//   tools/pulse-session.sh run sound-onset-bench [--raw] [beeps [wait-ms]]
//   tools/pipewire-session.sh run sound-onset-bench [--raw] [beeps [wait-ms]]
// The heard onset is dated by the server's own clock: PulseAudio's latency reports, or under
// PipeWire the graph's clock through a native recording. Under PipeWire the monitor is also
// recorded through the pulse layer at the same time, and the two datings of each beep are
// compared. --raw adds one line per beep for the benchmark lanes:
//   beep error_us=N length_us=N call_us=N [pulse_minus_native_us=N] [quantum=N rate=N]
// UBRIN_SOUND=pipewire measures PipeWire's own output instead of the PulseAudio one.
// Without a session it times the calls against a server that is not there:
//   sound-onset-bench --no-server [beeps]

#include "MonitorRecorder.h"
#include "OnsetComparison.h"
#include "PipeWireToneOutput.h"
#include "PulseToneOutput.h"
#include "SoundBackend.h"
#include "ToneFile.h"
#include "kit/BeepCycle.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <optional>
#include <thread>

using namespace ubrin;
using namespace std::chrono_literals;

namespace {

struct Summary
{
    double mean = 0, sd = 0, min = 0, median = 0, p95 = 0, max = 0;
};

Summary summarise(std::vector<double> values)
{
    Summary s;
    if (values.empty()) {
        return s;
    }
    std::sort(values.begin(), values.end());
    const double n = double(values.size());
    s.mean = std::accumulate(values.begin(), values.end(), 0.0) / n;
    double squares = 0;
    for (double v : values) {
        squares += (v - s.mean) * (v - s.mean);
    }
    s.sd = values.size() > 1 ? std::sqrt(squares / (n - 1)) : 0.0;
    auto at = [&](double q) { return values[std::size_t(q * (n - 1) + 0.5)]; };
    s.min = values.front();
    s.median = at(0.5);
    s.p95 = at(0.95);
    s.max = values.back();
    return s;
}

void print(const char *what, const char *unit, const Summary &s)
{
    std::printf("%-28s mean %8.3f  sd %7.3f  min %8.3f  median %8.3f  p95 %8.3f  max %8.3f %s\n",
                what, s.mean, s.sd, s.min, s.median, s.p95, s.max, unit);
}

/// The three calls of a test against an address where no server listens.
int timeWithoutServer(const QString &tone, int beeps)
{
    PulseToneOutput output(QByteArrayLiteral("unix:/nonexistent/ubrin-bench/native"));
    output.loadTone(tone);
    std::vector<double> warmUs, playUs, restUs;
    auto micros = [](auto from) {
        return std::chrono::duration<double, std::micro>(SteadyClock::now() - from).count();
    };
    for (int i = 0; i < beeps; ++i) {
        TimePoint at = SteadyClock::now();
        output.warmUp();
        warmUs.push_back(micros(at));
        std::this_thread::sleep_for(20ms);
        at = SteadyClock::now();
        output.sndPlaySoundA(tone, SND_ASYNC);
        playUs.push_back(micros(at));
        at = SteadyClock::now();
        output.rest();
        restUs.push_back(micros(at));
    }
    std::printf("no server, %d tests\n", beeps);
    print("warmUp call", "us", summarise(warmUs));
    print("play call", "us", summarise(playUs));
    print("rest call", "us", summarise(restUs));
    return 0;
}

QString buildTone(const QTemporaryDir &dir)
{
    const QString tone = dir.filePath(QString::fromUtf16(toneFileName));
    if (const auto failure = Constuction_Sound(3000, 3000, tone)) {
        std::fprintf(stderr, "%s\n", qPrintable(*failure));
        std::exit(1);
    }
    return tone;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    const QString tone = buildTone(dir);
    if (argc > 1 && std::strcmp(argv[1], "--no-server") == 0) {
        return timeWithoutServer(tone, argc > 2 ? std::atoi(argv[2]) : 100);
    }
    const bool raw = argc > 1 && std::strcmp(argv[1], "--raw") == 0;
    if (raw) {
        --argc;
        ++argv;
    }
    const int beeps = argc > 1 ? std::atoi(argv[1]) : 100;
    const auto wait = std::chrono::milliseconds(argc > 2 ? std::atoi(argv[2]) : 1000);
    const QByteArray server = qgetenv("PULSE_SERVER");
    const QByteArray monitorName = qgetenv("SOUND_SESSION_MONITOR");
    if (monitorName.isEmpty()) {
        std::fprintf(stderr, "run me through tools/pulse-session.sh or pipewire-session.sh run\n");
        return 2;
    }
    if (qEnvironmentVariableIsSet("SOUND_SESSION_ERROR")) {
        std::fprintf(stderr, "%s\n", qPrintable(qEnvironmentVariable("SOUND_SESSION_ERROR")));
        return 2;
    }

    using Clocking = listening::MonitorRecorder::Clocking;
    const Clocking truth = listening::MonitorRecorder::sessionClocking();
    listening::MonitorRecorder monitor(truth);
    if (const auto failure = monitor.start(server, monitorName)) {
        std::fprintf(stderr, "%s\n", qPrintable(*failure));
        return 1;
    }
    // Where both can be had, the pulse layer's dating of the same beeps beside the native one.
    std::optional<listening::MonitorRecorder> pulseMonitor;
    if (truth == Clocking::PipeWireGraph) {
        pulseMonitor.emplace(Clocking::PulseLatency);
        // Only a comparison: the beeps are still dated by the graph's clock without it (the
        // pulse layer's reports do not settle on every graph, at 2048 frames for one).
        if (const auto failure = pulseMonitor->start(server, monitorName)) {
            std::printf("no comparison with the pulse layer: %s\n", qPrintable(*failure));
            pulseMonitor.reset();
        }
    }
    std::vector<TimePoint> reported;
    std::vector<double> callUs;
    // The graph's cycle at each beep, where the output can tell it: the graph the beep met.
    std::vector<std::pair<quint64, quint32>> cycles;
    auto run = [&](auto &output) {
        output.loadTone(tone);
        for (int i = 0; i < beeps; ++i) {
            const auto timing = soundtest::runBeepCycle(output, tone, wait);
            if (!timing) {
                std::fprintf(stderr, "beep %d: the stream did not open or close\n", i);
                return false;
            }
            reported.push_back(timing->reported);
            callUs.push_back(std::chrono::duration<double, std::micro>(timing->callTook).count());
            if constexpr (requires { output.lastCycle(); }) {
                if (const auto cycle = output.lastCycle()) {
                    cycles.emplace_back(cycle->frames, cycle->rate);
                }
            }
        }
        return true;
    };
    const bool pipeWire =
        chooseSoundBackend(qEnvironmentVariable(soundBackendVariable),
                           QStringLiteral("PulseAudio")) == SoundBackend::PipeWire;
    std::fprintf(stderr, "output: %s\n", pipeWire ? "pipewire" : "pulse");
    if (pipeWire) {
        PipeWireToneOutput output;
        if (!run(output)) {
            return 1;
        }
    } else {
        PulseToneOutput output(server);
        if (!run(output)) {
            return 1;
        }
    }
    std::this_thread::sleep_for(200ms);
    monitor.stop();
    if (pulseMonitor) {
        pulseMonitor->stop();
    }

    const double toneMs = 3000.0 * 1000.0 / 22050.0;
    const auto heard = listening::compareOnsets(monitor, reported, toneMs);
    std::printf("beeps %d, wait %lld ms, monitor at %d Hz, heard onsets dated by %s\n", beeps,
                static_cast<long long>(wait.count()), monitor.sampleRate(),
                listening::MonitorRecorder::clockingName(truth));
    // Heard onset by the pulse layer minus heard onset by PipeWire's clock, per beep.
    std::vector<double> truthsMs;
    if (pulseMonitor) {
        const auto byPulse = listening::compareOnsets(*pulseMonitor, reported, toneMs);
        if (byPulse.unheard == 0 && heard.unheard == 0) {
            for (std::size_t i = 0; i < heard.errorsMs.size(); ++i) {
                truthsMs.push_back(heard.errorsMs[i] - byPulse.errorsMs[i]);
            }
        } else {
            std::printf("the two monitors heard different beeps: no comparison\n");
        }
    }
    if (raw) {
        for (std::size_t i = 0; i < heard.errorsMs.size(); ++i) {
            std::printf("beep error_us=%.0f length_us=%.0f call_us=%.1f", heard.errorsMs[i] * 1e3,
                        heard.lengthsMs[i] * 1e3, heard.unheard == 0 ? callUs[i] : 0.0);
            if (i < truthsMs.size()) {
                std::printf(" pulse_minus_native_us=%.0f", truthsMs[i] * 1e3);
            }
            if (heard.unheard == 0 && i < cycles.size()) {
                std::printf(" quantum=%llu rate=%u",
                            static_cast<unsigned long long>(cycles[i].first),
                            static_cast<unsigned>(cycles[i].second));
            }
            std::printf("\n");
        }
    }
    std::printf("heard %zu, unheard %d, whole %d (%.1f %%)\n", heard.errorsMs.size(), heard.unheard,
                heard.whole, 100.0 * heard.whole / std::max(1, beeps));
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE")) {
        for (std::size_t i = 0; i < heard.errorsMs.size(); ++i) {
            std::printf("  %3zu  %8.3f ms  %8.3f ms\n", i, heard.errorsMs[i], heard.lengthsMs[i]);
        }
        for (std::size_t i = 0; i < callUs.size(); ++i) {
            std::printf("  call %3zu  %8.1f us\n", i, callUs[i]);
        }
    }
    print("reported - heard onset", "ms", summarise(heard.errorsMs));
    print("heard tone length", "ms", summarise(heard.lengthsMs));
    print("play call", "us", summarise(callUs));
    if (!truthsMs.empty()) {
        print("pulse-dated - native onset", "ms", summarise(truthsMs));
    }
    return heard.unheard == 0 ? 0 : 1;
}
