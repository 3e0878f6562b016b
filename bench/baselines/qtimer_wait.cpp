// SPDX-License-Identifier: GPL-3.0-or-later
// The beep moment as a plain QTimer gives it: draw a wait as the program does, start a timer
// for it and note how late its tick comes. The baseline for the beep's lateness.
//
//   ubrin-bench-qtimer COUNT LOW HIGH coarse|precise
//
// Draws COUNT waits in [LOW, HIGH) seconds, one after the other, each with a single-shot QTimer
// (of the default coarse type, or Qt::PreciseTimer) set to the wait in milliseconds, the unit
// QTimer takes. Prints, per wait, the same line as the program's benchmark build:
//   bench-beep late_us=N ...

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

long long micros(Clock::duration d)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

struct Waits
{
    int left = 0;
    double low = 0;
    double high = 0;
    Qt::TimerType type = Qt::CoarseTimer;
    std::mt19937_64 engine{std::random_device{}()};
    QTimer timer;
    Clock::time_point deadline;

    void next()
    {
        if (left-- == 0) {
            QCoreApplication::quit();
            return;
        }
        const double seconds = std::uniform_real_distribution<double>(low, high)(engine);
        const auto wait =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        deadline = Clock::now() + wait;
        timer.start(static_cast<int>(std::lround(seconds * 1000.0)));
    }

    void tick()
    {
        const auto step = Clock::now();
        std::fprintf(stderr, "bench-beep late_us=%lld drawn_us=%lld step_us=%lld\n",
                     micros(step - deadline), micros(deadline.time_since_epoch()),
                     micros(step.time_since_epoch()));
        next();
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s COUNT LOW HIGH coarse|precise\n", argv[0]);
        return 2;
    }
    QLabel window(QStringLiteral("0.000"));
    window.resize(200, 120);
    window.show();

    Waits waits;
    waits.left = std::atoi(argv[1]);
    waits.low = std::atof(argv[2]);
    waits.high = std::atof(argv[3]);
    waits.type = std::strcmp(argv[4], "precise") == 0 ? Qt::PreciseTimer : Qt::CoarseTimer;
    waits.timer.setSingleShot(true);
    waits.timer.setTimerType(waits.type);
    QObject::connect(&waits.timer, &QTimer::timeout, &app, [&waits] { waits.tick(); });
    QTimer::singleShot(0, &app, [&waits] { waits.next(); });
    return app.exec();
}
