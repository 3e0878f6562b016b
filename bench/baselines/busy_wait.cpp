// SPDX-License-Identifier: GPL-3.0-or-later
// The wait as the literal design writes it: a loop that lets pending events run and reads the
// clock, again and again, until the wait is over. The baseline for the CPU the wait costs.
//
//   ubrin-bench-busy SECONDS
//
// Shows a window like the program's, prints "busy start_us=T" (CLOCK_MONOTONIC) and spins.

#include <QApplication>
#include <QLabel>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SECONDS\n", argv[0]);
        return 2;
    }
    QLabel window(QStringLiteral("0.000"));
    window.resize(200, 120);
    window.show();

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(std::atof(argv[1]));
    std::fprintf(stderr, "busy start_us=%lld\n",
                 static_cast<long long>(
                     std::chrono::duration_cast<std::chrono::microseconds>(start.time_since_epoch())
                         .count()));
    while (Clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return 0;
}
