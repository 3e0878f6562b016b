#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The history of attempts with a long file: one append (median and p99), and the Statistiques
window opened on 1,000,000 attempts (read, compute, first paint) with its peak memory.

    python3 -m bench.history --build BUILD-DIR      (the section alone, without the lanes)

bench.py runs it after the lanes and adds its section to the results. The file holds 1,200,000
attempts, so that the reader's limit to the last 1,000,000 lines is part of what is timed.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

LINES = 1_200_000
APPENDS = 10_000
RUNS = 5
TARGETS = {"append_p99_ms": 1.0, "open_ms": 300.0, "peak_more_mb": 100.0}


def _tool(build):
    return os.path.join(build, "bench", "ubrin-bench-history")


def _json(args, env=None):
    result = subprocess.run(args, capture_output=True, text=True, timeout=600, env=env)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(args)} failed ({result.returncode}): {result.stderr}")
    return json.loads(result.stdout.strip().splitlines()[-1])


def _p99(values):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, round(0.99 * len(ordered)) - 1))]


def run(build, runs=RUNS):
    tool = _tool(build)
    if not os.path.exists(tool):
        raise RuntimeError(f"{tool} is missing (build with bench/run.sh)")
    with tempfile.TemporaryDirectory(prefix="ubrin-history-bench-") as work:
        path = os.path.join(work, "attempts.csv")
        made = _json([tool, "make", path, str(LINES)])
        appending = os.path.join(work, "appends")
        os.mkdir(appending)
        appends = _json([tool, "append", appending, str(APPENDS)])["append_ms"]
        reads = [_json([tool, "read", path]) for _ in range(runs)]
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        opens = [_json([tool, "open", path], env) for _ in range(runs)]
    return {
        "lines": made["lines"], "bytes": made["bytes"],
        "append_median_ms": statistics.median(appends), "append_p99_ms": _p99(appends),
        "append_max_ms": max(appends), "appends": len(appends),
        "attempts_read": reads[0]["attempts"],
        "read_ms": statistics.median(r["read_ms"] for r in reads),
        "compute_ms": statistics.median(r["compute_ms"] for r in reads),
        "open_ms": statistics.median(o["open_ms"] for o in opens),
        "open_max_ms": max(o["open_ms"] for o in opens),
        "loaded_ms": statistics.median(o["loaded_ms"] for o in opens),
        "peak_more_mb": max(o["peak_more_mb"] for o in opens),
        "runs": runs,
    }


def render(h):
    if not h:
        return ["", "## History of attempts", "", "- The history benchmark failed (see above)."]
    row = lambda cells: "| " + " | ".join(str(c) for c in cells) + " |"
    return [
        "", "## History of attempts", "",
        f"`bench/tools/history_bench.cpp` on a file of {h['lines']:,} attempts "
        f"({h['bytes'] / 1e6:.0f} MB), of which the reader takes the last "
        f"{h['attempts_read']:,}; the window on the offscreen platform. Medians of {h['runs']} "
        "runs, each a new process.", "",
        row(["figure", "n", "median", "p99 / worst", "target"]),
        row(["---"] * 5),
        row(["**append one attempt** (the recorder: format, open, one write, close)",
             h["appends"], f"{h['append_median_ms']:.3f} ms",
             f"{h['append_p99_ms']:.3f} / {h['append_max_ms']:.3f} ms", "p99 < 1 ms"]),
        row(["**open Statistiques** (window built, file read, figures, first paint of both "
             "charts)", h["runs"], f"{h['open_ms']:.0f} ms", f"worst {h['open_max_ms']:.0f} ms",
             "< 300 ms"]),
        row(["of which: read the file", h["runs"], f"{h['read_ms']:.0f} ms", "", ""]),
        row(["of which: compute the figures", h["runs"], f"{h['compute_ms']:.0f} ms", "", ""]),
        row(["**peak memory** while opening (VmHWM, more than before)", h["runs"], "",
             f"worst {h['peak_more_mb']:.0f} MB", "< 100 MB"]),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=RUNS)
    args = parser.parse_args()
    figures = run(os.path.abspath(args.build), args.runs)
    print("\n".join(render(figures)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
