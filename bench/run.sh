#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmark build (release, with the program's timing probes, the baselines and the
# robot) and runs every benchmark, writing bench/results/<date>.md.
#
#   bench/run.sh [BUILD-DIR] [bench.py options...]      (BUILD-DIR defaults to build-bench)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
[ $# -gt 0 ] && shift
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUBRIN_BENCHMARKS=ON \
    -DBUILD_TESTING=ON >/dev/null
# Only what the benchmarks run; the records decoder is the end-to-end harness's.
cmake --build "$build" -j "$(nproc)" --target ubrin-bench-tools ubrin-records-plain reporting-delay-sink
# bench and e2e are packages of the source tree: the benchmarks use the e2e desktops.
cd "$root"
PYTHONDONTWRITEBYTECODE=1 exec python3 -m bench.bench --build "$build" --command "${UBRIN_BENCH_COMMAND:-bench/run.sh}" "$@"
