// SPDX-License-Identifier: GPL-3.0-or-later
// Times the history the way the program meets it, and prints one JSON object per run:
//
//   ubrin-bench-history make FILE LINES     writes a history of LINES attempts
//   ubrin-bench-history append DIR COUNT    appends COUNT attempts through the program's recorder
//   ubrin-bench-history read FILE           reads the file and computes the figures
//   ubrin-bench-history open FILE           opens the Statistiques window on it, to its first paint
//
// Times in milliseconds of the monotonic clock, memory in MB from /proc/self/status.

#include "AttemptLine.h"
#include "AttemptLog.h"
#include "FormStatistiques.h"
#include "HistoryReader.h"
#include "HistoryRecorder.h"
#include "LazyWindow.h"
#include "StatsReport.h"

#include <QApplication>
#include <QChartView>
#include <QFile>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace ubrin;
using Steady = std::chrono::steady_clock;

namespace {

// Elapsed time in milliseconds with its fraction, taken at the call, so callers store it before
// they do other work.
double msSince(Steady::time_point start)
{
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

/// A field of /proc/self/status in MB: VmHWM (peak resident) or VmRSS.
double statusMb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The field is matched at the start of the line and is passed with its colon, as in
        // "VmHWM:".
        if (line.rfind(field, 0) == 0) {
            // Skips the field and the one character after it; stod then passes over leading blanks
            // and stops at the unit. A line with 20480 kB gives 20480 / 1024 = 20.0.
            return std::stod(line.substr(std::strlen(field) + 1)) / 1024.0;
        }
    }
    return -1;
}

// Writes made-up attempts from oldest to newest. The fixed seed repeats the same draws on every
// run with the same library, while the dates move with the current time.
int makeHistory(const QString &path, long lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::mt19937 random(15);
    // The first parameter is the logarithm of the median, so half the delays fall below 260 ms,
    // with a longer tail above.
    std::lognormal_distribution<double> delay(std::log(260.0), 0.25);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // A long history: the attempts spread over the last 400 days, the newest now.
    const QDateTime now = QDateTime::currentDateTime();
    // The LL suffix matters: 400 days are 34,560,000,000 ms, more than 32 bits hold.
    const qint64 spanMs = 400LL * 86'400'000;
    file.write(QByteArray(history::headerLine) + '\n');
    QByteArray block;
    for (long i = 0; i < lines; ++i) {
        // One draw picks the outcome: below 0.03 a false start, from there to 0.04 a timeout,
        // otherwise a reaction. So 0.035 is a timeout, and about 96 % are reactions.
        const double r = unit(random);
        // Dates are evenly spaced: with 5 lines, i = 0 lies 400 days back, each step adds 100 days
        // and i = 4 is now. The max keeps a single line from dividing by zero. Delay and wait are
        // drawn whatever the outcome, so each line uses the same sequence of draws; the wait falls
        // in [1, 13) seconds.
        history::AttemptEntry e{
            .when = now.addMSecs(-spanMs + spanMs * i / std::max(1L, lines - 1)),
            .outcome = r < 0.03   ? history::Outcome::FalseStart
                       : r < 0.04 ? history::Outcome::Timeout
                                  : history::Outcome::Reaction,
            .delayMs = delay(random),
            .mode = QStringLiteral("Rapide"),
            .maxWaitS = 12,
            .waitS = 1.0 + 12.0 * unit(random),
            .sound = QStringLiteral("PulseAudio"),
        };
        block += history::formatAttemptLine(e);
        // Lines are gathered into blocks of about 1 MiB, so memory stays bounded however long the
        // history. The write after the loop takes the last, partly filled block.
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    std::printf("{\"lines\": %ld, \"bytes\": %lld}\n", lines, file.size());
    return 0;
}

// Hands the same finished attempt to one recorder count times and times each call separately, so a
// slow append shows up in the list instead of vanishing in a mean. The exit status follows the
// recorder's own failure flag.
int appendAttempts(const QString &dir, int count)
{
    const QString path = dir + QStringLiteral("/attempts.csv");
    // An attempts.csv left in the directory is deleted first, so that earlier runs don't add to
    // the file being measured.
    QFile::remove(path);
    history::HistoryRecorder recorder({
        .log = history::AttemptLog(path),
        .soundName = [] { return QStringLiteral("PulseAudio"); },
        .unwritable = [](const QString &m) { std::fprintf(stderr, "%s\n", qPrintable(m)); },
    });
    const AttemptEnd end{.outcome = AttemptEnd::Outcome::Reaction,
                         .delaySeconds = 0.2501234,
                         .waitSeconds = 6.5,
                         .maxWaitSeconds = 12,
                         .mode = QStringLiteral("Rapide")};
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto start = Steady::now();
        recorder.attemptEnded(end);
        times.push_back(msSince(start));
    }
    std::printf("{\"append_ms\": [");
    // The separator goes before every element but the first, which keeps the array valid JSON,
    // also when it is empty.
    for (std::size_t i = 0; i < times.size(); ++i) {
        std::printf("%s%.5f", i ? ", " : "", times[i]);
    }
    std::printf("], \"failed\": %s}\n", recorder.hasFailed() ? "true" : "false");
    return recorder.hasFailed() ? 1 : 0;
}

// Times reading and computing one after the other, each with its own start. The memory figure
// spans both, as the second status reading comes after the report is made.
int readAndCompute(const QString &path)
{
    // VmHWM is a peak and does not fall when memory is freed, so the difference shows only growth
    // beyond what the process had already reached.
    const double before = statusMb("VmHWM:");
    const auto start = Steady::now();
    const history::History h = history::readHistory(path);
    const double readMs = msSince(start);
    const auto computing = Steady::now();
    const history::StatsReport report =
        history::reportOf(h, {}, {history::Period::All, 0}, history::localToday());
    const double computeMs = msSince(computing);
    std::printf("{\"read_ms\": %.3f, \"compute_ms\": %.3f, \"attempts\": %zu, \"skipped\": %lld, "
                "\"peak_more_mb\": %.1f, \"reactions\": %lld}\n",
                readMs, computeMs, h.attempts.size(), static_cast<long long>(h.skippedLines),
                statusMb("VmHWM:") - before, static_cast<long long>(report.all.reactions));
    return 0;
}

/// Notes when the window and both charts have been painted.
class PaintWatch final : public QObject
{
public:
    // One count of paint events, shared by all the viewports watched.
    int painted = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++painted;
        }
        // Returning false lets the event go on to the viewport, which still has to paint.
        return false;
    }
};

// Only this mode needs a QApplication, so it is created here. It keeps a reference to argc, and
// the parameter outlives it.
int openWindow(int argc, char *argv[], const QString &path)
{
    QApplication app(argc, argv);
    // Warm up what any window of the program has loaded already: fonts, styles, Charts.
    {
        // The inner scope destroys these widgets before the baselines are read. The view is
        // declared last, so it goes first and detaches from its parent; the parent then does not
        // try to delete it.
        QWidget warm;
        QChartView view(&warm);
        warm.show();
        QCoreApplication::processEvents();
    }
    const double baseline = statusMb("VmHWM:");
    const double baselineRss = statusMb("VmRSS:");
    // Never shown; it serves as the parent of the window and is declared before lazy so that it
    // outlives it.
    QWidget mainWindow;
    const auto start = Steady::now();
    LazyWindow<FormStatistiques> lazy(
        [&] { return new FormStatistiques(&mainWindow, {.path = path}); });
    FormStatistiques &window = lazy.get();
    const double loadedMs = msSince(start);
    PaintWatch watch;
    QList<QWidget *> watched;
    for (QChartView *view : window.findChildren<QChartView *>()) {
        // A chart view is a scroll area and gets its paint events on its viewport, not on itself.
        // The filter is in place before show, so the first paint is counted.
        view->viewport()->installEventFilter(&watch);
        watched.append(view->viewport());
    }
    window.show();
    // Events are handled in slices of up to 5 ms until the count is reached or 30 seconds have
    // passed since start, loading included.
    while (watch.painted < watched.size() && msSince(start) < 30'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Measured from the same start as loadedMs, so open_ms contains the loading time.
    const double paintedMs = msSince(start);
    std::printf("{\"loaded_ms\": %.3f, \"open_ms\": %.3f, \"peak_more_mb\": %.1f, "
                "\"rss_more_mb\": %.1f, \"attempts\": %lld}\n",
                loadedMs, paintedMs, statusMb("VmHWM:") - baseline,
                statusMb("VmRSS:") - baselineRss,
                static_cast<long long>(window.report().all.attempts()));
    // After a timeout the figures are still printed, and the exit status of 1 tells them from a
    // complete run.
    return watch.painted >= watched.size() ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s make FILE LINES | append DIR COUNT | read FILE | open FILE\n",
                     argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    // The path is copied out of argv here, before openWindow hands argv to QApplication, which may
    // remove arguments it recognises.
    const QString target = QString::fromLocal8Bit(argv[2]);
    if (mode == "make" && argc > 3) {
        return makeHistory(target, std::atol(argv[3]));
    }
    if (mode == "append" && argc > 3) {
        return appendAttempts(target, std::atoi(argv[3]));
    }
    if (mode == "read") {
        return readAndCompute(target);
    }
    if (mode == "open") {
        return openWindow(argc, argv, target);
    }
    std::fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
}
