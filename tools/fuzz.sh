#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the records fuzzers with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs them: records_file_fuzzer on files as they lie on disk, records_lines_fuzzer on their
# plain lines.
#   tools/fuzz.sh [SECONDS]
# SECONDS (or FUZZ_SECONDS, default 60) is the whole run, shared by the two fuzzers.
# FUZZ_JOBS: parallel workers per fuzzer (default 1). FUZZ_BUILD: build folder (build-fuzz).
# The corpora grow in $FUZZ_BUILD/corpus-*; inputs that fail land in $FUZZ_BUILD/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${FUZZ_SECONDS:-60}}
jobs=${FUZZ_JOBS:-1}
build=${FUZZ_BUILD:-build-fuzz}

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

mkdir -p "$build/corpus-file" "$build/corpus-lines" "$build/crashes"
"$build/make_seed_corpus" --plain "$build/seeds-lines"

share=$(((seconds + 1) / 2))
run() {
    local form=$1 max_len=$2
    shift 2
    local parallel=()
    if [ "$jobs" -gt 1 ]; then
        parallel=(-fork="$jobs")
    fi
    echo "== records_${form}_fuzzer: ${share} s, ${jobs} worker(s)"
    # A load that takes a second is a hang: the program must load in well under 50 ms.
    "$build/records_${form}_fuzzer" "${parallel[@]}" -max_total_time="$share" -timeout=1 \
        -max_len="$max_len" -report_slow_units=1 -print_final_stats=1 \
        -artifact_prefix="$build/crashes/${form}-" "$@"
}
# Loads read at most 64 KiB: let the file fuzzer go past that.
run file 70000 "$build/corpus-file" fuzz/corpus
run lines 8192 -dict=fuzz/records-lines.dict "$build/corpus-lines" "$build/seeds-lines"
