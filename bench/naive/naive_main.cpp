// SPDX-License-Identifier: GPL-3.0-or-later
// The program with its timing probes, but with its beep played the naive way
// (QSoundEffectToneOutput): the baseline of the benchmarks, never installed.

#include "ProgramParts.h"
#include "QSoundEffectToneOutput.h"
#include "TimingProbes.h"

int main(int argc, char *argv[])
{
    static ubrin::bench::PrintingObserver observer;
    static ubrin::bench::BenchRandomSource random;
    ubrin::runProgram(argc, argv,
                      {.tone =
                           [](const ubrin::Clock &clock) {
                               return std::make_unique<ubrin::bench::QSoundEffectToneOutput>(clock);
                           },
                       .random = &random,
                       .observer = &observer});
}
