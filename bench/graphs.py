#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The program on every graph a PipeWire desktop runs: the reaction robot and the audio layer
alone at forced quanta of 64, 256, 1024 and 2048 frames, at 48 and 44.1 kHz, each graph on a
PipeWire desktop of its own; writes RESULTS/<date>-graphs.md (raw measurements beside it in
RESULTS/<date>-graphs.json).

    python3 -m bench.graphs --build BUILD-DIR [--trials N] [--beeps N] [--lanes N]

A desktop's PipeWire runs whatever quantum its clients ask for (1024 frames at 48 kHz when none
asks for less); the session of the other lanes runs the one our own stream asks for. Here the
graph is forced through the settings metadata (`pw-metadata -n settings 0 clock.force-quantum N`
and `clock.force-rate R`) before the program starts; the audio layer's lane, on the same graph
after the reactions, reports the cycle each of its beeps met, which the table shows.
"""

import argparse
import concurrent.futures
import datetime
import os
import shlex
import subprocess
import sys
import time
import traceback

from . import analysis, lanes, report
from .stats import summary

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
QUANTA = (64, 256, 1024, 2048)
RATES = (48000, 44100)
DELAY_MS = 150
# The bars every graph must meet, in milliseconds.
BIAS_BAR, SD_BAR, P99_BAR = 0.5, 0.3, 1.0


def force_graph(lane, quantum, rate):
    """Forces the lane's PipeWire graph to quantum frames at rate, and waits for it to switch."""
    env = dict(lane.desktop.env, **lane.desktop.pulse)
    for key, value in (("clock.force-rate", rate), ("clock.force-quantum", quantum)):
        subprocess.run(["pw-metadata", "-n", "settings", "0", key, str(value)], env=env,
                       check=True, capture_output=True, timeout=10)
    time.sleep(0.5)
    listed = subprocess.run(["pw-metadata", "-n", "settings"], env=env, capture_output=True,
                            text=True, timeout=10).stdout
    return [line.strip() for line in listed.splitlines() if "force-" in line]


def graph_lane(lane, quantum, rate, trials, beeps):
    settings = force_graph(lane, quantum, rate)
    # The robot records at the graph's rate: a resampled recording does not keep to the graph's
    # clock frame for frame, and its timeline would never settle.
    lane.desktop.env["UBRIN_BENCH_MONITOR_RATE"] = str(rate)
    lane.note(f"graph forced: {'; '.join(settings)}")
    # A lane that cannot run the robot still measures the audio layer alone, and says why.
    reaction, reaction_error = None, None
    try:
        reaction = lanes.reaction_lane(lane, lane.tools.program, DELAY_MS, trials)
    except lanes.SetupError as error:
        reaction_error = str(error)
        lane.note(f"no reactions: {error}")
    onset = lanes.onset_lane(lane, beeps)
    return {"quantum": quantum, "rate": rate, "settings": settings, "reaction": reaction,
            "reaction_error": reaction_error, "onset": onset}


def run_lane(name, tools, out, *args):
    began = time.monotonic()
    lane = lanes.Lane(name, tools, out, "pipewire")
    try:
        result = graph_lane(lane, *args)
        result["notes"] = lane.notes
        return result
    finally:
        lane.close()
        print(f"  [{name}] done in {time.monotonic() - began:.0f} s", flush=True)


def graph_figures(result):
    reaction = (analysis.reaction_figures(result["reaction"], DELAY_MS) if result["reaction"]
                else {"trials": 0, "errors": [], "whole": 0, "prediction_ms": None})
    errors = reaction["errors"]
    beeps = result["onset"]["beeps"]
    onset_errors = [b["error_us"] / 1000 for b in beeps]
    whole_beeps = [b for b in beeps
                   if abs(b["length_us"] - analysis.TONE_US) <= analysis.ONSET_WHOLE_US]
    error = summary(errors)
    abs_error = summary([abs(e) for e in errors])
    within = bool(error and abs(error["mean"]) <= BIAS_BAR and error["sd"] <= SD_BAR
                  and abs_error["p99"] <= P99_BAR)
    return {"quantum": result["quantum"], "rate": result["rate"],
            "cycle_ms": 1000.0 * result["quantum"] / result["rate"],
            "trials": reaction["trials"], "left_out": reaction["trials"] - len(errors),
            "whole": reaction["whole"], "error_ms": error, "abs_error_ms": abs_error,
            "prediction_ms": reaction["prediction_ms"],
            "onset_ms": summary(onset_errors), "abs_onset_ms": summary([abs(e) for e in
                                                                      onset_errors]),
            "onset_heard": len(beeps), "onset_asked": result["onset"]["asked"],
            "onset_whole": len(whole_beeps), "within_bars": within,
            "reaction_error": result.get("reaction_error"),
            "cycles_met": sorted({(int(b["quantum"]), int(b["rate"])) for b in beeps
                                  if "quantum" in b})}


def _f(value, digits=3):
    return "—" if value is None else f"{value:+.{digits}f}"


def verdict(f):
    if not f["error_ms"]:
        return "no reactions measured"
    return "yes" if f["within_bars"] else "**no**"


def render(figures, machine, command, when, took, loads):
    lines = [f"# The program on every PipeWire graph, {when:%Y-%m-%d %H:%M}", "",
             f"Machine: {machine['cpu']}, {machine['cores']} cores, {machine['os']}, kernel "
             f"{machine['kernel']}, {machine['pipewire']}, Qt {machine['qt']}. "
             f"Command: `{command}`; {took:.0f} s.", "",
             "The machine was shared with other builds during this run (load average "
             f"{loads[0]} at the start, {loads[1]} at the end): the figures are those of a "
             "busy machine, not of a quiet one.", "",
             "Each graph on a PipeWire desktop of its own, forced before the program starts; "
             f"the reaction robot presses {DELAY_MS} ms after the tone it hears (the true onset "
             "dated by the graph's own clock through a native recording of the sink, see "
             "README.md), and `sound-onset-bench` drives the audio layer alone on the same "
             "graph. Bars: abs(bias) ≤ 0.5 ms, SD ≤ 0.3 ms, p99 abs ≤ 1 ms.", "",
             "| graph | cycle | reaction error, reported − true (n) | predicted − heard onset, "
             "reaction lane | audio layer alone: predicted − heard onset (n) | whole tones | "
             "within the bars |",
             "| --- | --- | --- | --- | --- | --- | --- |"]
    for f in figures:
        e, a, p, o, oa = (f["error_ms"], f["abs_error_ms"], f["prediction_ms"], f["onset_ms"],
                          f["abs_onset_ms"])
        reaction = (f"bias {_f(e['mean'])} · SD {e['sd']:.3f} · p99 abs {a['p99']:.3f} ms "
                    f"(n = {e['n']}, {f['left_out']} left out)") if e else (
                        f"not measured: {f['reaction_error']}" if f.get("reaction_error")
                        else "—")
        prediction = f"mean {_f(p['mean'])} · SD {p['sd']:.3f} ms" if p else "—"
        onset = (f"mean {_f(o['mean'])} · SD {o['sd']:.3f} · p99 abs {oa['p99']:.3f} ms "
                 f"(n = {o['n']} of {f['onset_asked']})") if o else "—"
        whole = (f"{f['whole']} of {f['trials']} reactions, {f['onset_whole']} of "
                 f"{f['onset_asked']} alone")
        met = ", ".join(f"{q} at {r / 1000:g} kHz" for q, r in f["cycles_met"]) or "unknown"
        lines.append(f"| {f['quantum']} frames at {f['rate'] / 1000:g} kHz (met: {met}) | "
                     f"{f['cycle_ms']:.2f} ms | {reaction} | {prediction} | {onset} | {whole} | "
                     f"{verdict(f)} |")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--results", default=os.path.join(ROOT, "bench", "results"))
    parser.add_argument("--trials", type=int, default=40, help="reactions per graph")
    parser.add_argument("--beeps", type=int, default=40, help="beeps of the audio layer alone")
    parser.add_argument("--lanes", type=int, default=4, help="graphs run side by side")
    parser.add_argument("--rates", default=",".join(str(r) for r in RATES),
                        help="graph rates, comma-separated (default 48000,44100)")
    parser.add_argument("--quanta", default=",".join(str(q) for q in QUANTA),
                        help="graph quanta, comma-separated (default 64,256,1024,2048)")
    parser.add_argument("--suffix", default="graphs",
                        help="results go to RESULTS/<date>-SUFFIX.md (default graphs)")
    parser.add_argument("--pipewire-session",
                        default=os.path.join(ROOT, "tools", "pipewire-session.sh"))
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    out = os.path.join(build, "bench-out-graphs")
    os.makedirs(out, exist_ok=True)
    session = os.path.abspath(args.pipewire_session)
    tools = lanes.Tools(build, {"pipewire": session},
                        os.path.join(build, "e2e", "ubrin-records-plain"))
    for path in (tools.program, tools.responder, tools.onset_bench, tools.decoder, session):
        if not os.path.exists(path):
            sys.exit(f"bench.graphs: {path} is missing (build with bench/run.sh)")

    began = time.monotonic()
    load_before = open("/proc/loadavg").read().split()[0]
    rates = [int(r) for r in args.rates.split(",")]
    quanta = [int(q) for q in args.quanta.split(",")]
    jobs = [(f"graph-{q}@{r}", q, r) for r in rates for q in quanta]
    raw = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.lanes) as pool:
        futures = {pool.submit(run_lane, name, tools, out, q, r, args.trials, args.beeps): name
                   for name, q, r in jobs}
        for future in concurrent.futures.as_completed(futures):
            name = futures[future]
            try:
                raw[name] = future.result()
            except Exception:  # one graph's failure must not cost the others' figures
                print(f"  [{name}] FAILED\n{traceback.format_exc()}", flush=True)
                raw[name] = None
    took = time.monotonic() - began
    load_after = open("/proc/loadavg").read().split()[0]
    figures = [graph_figures(raw[name]) for name, _, _ in jobs if raw.get(name)]
    when = datetime.datetime.now()
    command = " ".join(shlex.quote(a) for a in sys.argv)
    page = render(figures, report.machine(), command, when, took, (load_before, load_after))
    print(page)
    stem = report.write_results(args.results, when.strftime("%Y-%m-%d") + "-" + args.suffix,
                                page, {"figures": figures, "raw": raw})
    print(f"bench.graphs: wrote {stem}.md and {stem}.json in {took:.0f} s", flush=True)
    return 0 if len(figures) == len(jobs) and all(f["within_bars"] for f in figures) else 1


if __name__ == "__main__":
    sys.exit(main())
