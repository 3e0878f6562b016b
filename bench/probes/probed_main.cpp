// SPDX-License-Identifier: GPL-3.0-or-later
// The program with its timing probes: what the benchmark lanes run and measure.

#include "ProgramParts.h"
#include "TimingProbes.h"

int main(int argc, char *argv[])
{
    static ubrin::bench::PrintingObserver observer;
    static ubrin::bench::BenchRandomSource random;
    ubrin::runProgram(argc, argv, {.random = &random, .observer = &observer});
}
