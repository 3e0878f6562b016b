#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs every benchmark of the program beside its baseline, prints the table and writes it to
RESULTS/<date>.md (with the raw measurements in RESULTS/<date>.json).

    bench.py --build BUILD-DIR [--results DIR] [--trials N] [--lanes N] [--servers LIST]

BUILD-DIR is a build configured with -DUBRIN_BENCHMARKS=ON (bench/run.sh makes one). The
program's own lanes (reactions, CPU, the audio layer alone) run once per sound server, side by
side; the baselines run on PulseAudio. A lane named NAME@pipewire is lane NAME on PipeWire.
"""

import argparse
import concurrent.futures
import datetime
import os
import shlex
import sys
import time
import traceback

from . import analysis, devices, history, lanes, report

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
DELAYS_MS = (150, 300)
SERVERS = ("pulseaudio", "pipewire")


def lane_name(name, server):
    """The lanes of the first server keep their plain names; the others' carry @server."""
    return name if server == SERVERS[0] else f"{name}@{server}"


def run_lane(name, tools, out, job, *args):
    began = time.monotonic()
    lane = lanes.Lane(name, tools, out, name.partition("@")[2] or SERVERS[0])
    try:
        result = job(lane, *args)
        result["notes"] = lane.notes
        return result
    finally:
        lane.close()
        print(f"  [{name}] done in {time.monotonic() - began:.0f} s", flush=True)


def run_parallel(jobs, tools, out, workers):
    """Runs (name, job, args) lanes side by side; a failed lane is reported, not fatal."""
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        futures = {pool.submit(run_lane, name, tools, out, job, *args): name
                   for name, job, *args in jobs}
        for future in concurrent.futures.as_completed(futures):
            name = futures[future]
            try:
                results[name] = future.result()
            except Exception:  # one lane's failure must not cost the others' figures
                print(f"  [{name}] FAILED\n{traceback.format_exc()}", flush=True)
                results[name] = None
    return results


def run_busy_machine(trials, servers, tools, out):
    """The busy-machine lane on each server, one after the other: each alone on the machine,
    which it loads itself."""
    if not trials:
        return {}
    print(f"bench: {trials} reactions per server while the machine builds C++ on every core",
          flush=True)
    return run_parallel([(lane_name("busy-machine", s), lanes.busy_machine_lane, DELAYS_MS[0],
                          trials) for s in servers], tools, out, 1)


def busy_machine_figures(raw, servers):
    return {s: analysis.busy_machine_figures(raw[lane_name("busy-machine", s)], DELAYS_MS[0])
            for s in servers if raw.get(lane_name("busy-machine", s))}


def card_jobs(args, servers):
    """The PulseAudio output against the bench's own card, where PulseAudio is measured."""
    if not args.onset_beeps or "pulseaudio" not in servers:
        return []
    return [(lane_name("card", "pulseaudio"), lanes.card_lane, args.onset_beeps)]


def busy_only(args, servers, tools, out):
    """The sound lanes a change of the output's lead touches: the audio layer alone on a quiet
    machine (its onset figures must hold), then the busy machine."""
    began = time.monotonic()
    print(f"bench: the audio layer alone, {args.onset_beeps} beeps per server", flush=True)
    jobs = [(lane_name("onset", s), lanes.onset_lane, args.onset_beeps) for s in servers]
    jobs += card_jobs(args, servers)
    raw = run_parallel(jobs, tools, out, len(jobs)) if args.onset_beeps else {}
    raw.update(run_busy_machine(args.busy_trials, servers, tools, out))
    took = time.monotonic() - began
    figures = {"servers": {s: analysis.server_figures(raw, DELAYS_MS,
                                                      lambda n, s=s: lane_name(n, s))
                           for s in servers},
               "busy_machine": busy_machine_figures(raw, servers)}
    when = datetime.datetime.now()
    command = args.command or " ".join(shlex.quote(a) for a in sys.argv)
    table = "\n".join([f"# Sound lanes, {when:%Y-%m-%d %H:%M}", "",
                       f"Command: `{command}` ({took / 60:.1f} min)."]
                      + report.servers_and_busy(figures)) + "\n"
    print(table)
    stem = report.write_results(args.results, when.strftime("%Y-%m-%d") + "-busy", table,
                                {"machine": report.machine(), "command": command,
                                 "figures": figures, "raw": raw})
    print(f"bench: wrote {stem}.md and {stem}.json in {took:.0f} s", flush=True)
    return 1 if any(result is None for result in raw.values()) else 0


def startup_only(args, tools, out):
    """The start-up lane alone: what a change of the program's start-up touches."""
    began = time.monotonic()
    print(f"bench: start-up, {args.startup_runs} runs", flush=True)
    raw = run_parallel([("startup", lanes.startup_lane, args.startup_runs)], tools, out, 1)
    took = time.monotonic() - began
    measured = raw.get("startup")
    figures = analysis.startup(measured["runs"], measured.get("bare")) if measured else None
    when = datetime.datetime.now()
    command = args.command or " ".join(shlex.quote(a) for a in sys.argv)
    machine = report.machine()
    table = report.startup_page(figures, machine, command, when, took)
    print(table)
    stem = report.write_results(args.results, when.strftime("%Y-%m-%d") + "-startup", table,
                                {"machine": machine, "command": command, "figures": figures,
                                 "raw": raw})
    print(f"bench: wrote {stem}.md and {stem}.json in {took:.0f} s", flush=True)
    return 0 if measured else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--results", default=os.path.join(ROOT, "bench", "results"))
    parser.add_argument("--trials", type=int, default=105,
                        help="reaction trials per build and delay (default 105)")
    parser.add_argument("--lanes", type=int, default=0,
                        help="lanes run side by side (default: 6, or 2 on fewer than 8 cores)")
    parser.add_argument("--cpu-seconds", type=int, default=60)
    parser.add_argument("--startup-runs", type=int, default=20)
    parser.add_argument("--command", default=None, help="the command to quote in the results")
    parser.add_argument("--busy-trials", type=int, default=60,
                        help="reactions on a saturated machine per server, alone at the end "
                             "(default 60, 0: none)")
    parser.add_argument("--busy-only", action="store_true",
                        help="only the audio layer alone on a quiet machine, then the busy "
                             "machine; writes results/<date>-busy.md")
    parser.add_argument("--startup-only", action="store_true",
                        help="only the start-up lane beside its bare window; writes "
                             "results/<date>-startup.md")
    parser.add_argument("--device-trials", type=int, default=20,
                        help="reactions per run on the delaying output devices (default 20, "
                             "0: none)")
    parser.add_argument("--onset-beeps", type=int, default=100,
                        help="beeps of the audio layer alone, per server (default 100)")
    parser.add_argument("--servers", default=",".join(SERVERS),
                        help="sound servers to measure on, of " + ", ".join(SERVERS))
    parser.add_argument("--sound-session", default=os.path.join(ROOT, "tools", "pulse-session.sh"))
    parser.add_argument("--pipewire-session",
                        default=os.path.join(ROOT, "tools", "pipewire-session.sh"))
    parser.add_argument("--decoder", default=None,
                        help="the records decoder (default: BUILD-DIR/e2e/ubrin-records-plain)")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    out = os.path.join(build, "bench-out")
    os.makedirs(out, exist_ok=True)
    workers = args.lanes or (6 if (os.cpu_count() or 1) >= 8 else 2)
    servers = [s for s in args.servers.split(",") if s]
    if not servers or any(s not in SERVERS for s in servers):
        sys.exit(f"bench: --servers takes some of {', '.join(SERVERS)}")
    sessions = {"pulseaudio": os.path.abspath(args.sound_session),
                "pipewire": os.path.abspath(args.pipewire_session)}
    tools = lanes.Tools(build, sessions, os.path.abspath(
        args.decoder or os.path.join(build, "e2e", "ubrin-records-plain")))
    for path in (tools.program, tools.naive, tools.responder, tools.startup, tools.busy,
                 tools.bare_window,
                 tools.qtimer, tools.onset_bench, tools.card_bench, tools.decoder, *sessions.values()):
        if not os.path.exists(path):
            sys.exit(f"bench: {path} is missing (build with bench/run.sh)")

    if args.busy_only:
        return busy_only(args, servers, tools, out)
    if args.startup_only:
        return startup_only(args, tools, out)
    began = time.monotonic()
    print(f"bench: CPU during a {args.cpu_seconds} s wait on {', '.join(servers)}, beside a "
          "busy loop", flush=True)
    cpu_jobs = [(lane_name("cpu-ours", s), lanes.cpu_lane, args.cpu_seconds) for s in servers]
    cpu_jobs.append(("cpu-busy", lanes.busy_lane, args.cpu_seconds))
    raw = run_parallel(cpu_jobs, tools, out, len(cpu_jobs))
    print(f"bench: start-up, {args.startup_runs} runs", flush=True)
    raw.update(run_parallel([("startup", lanes.startup_lane, args.startup_runs)], tools, out, 1))

    waits = args.trials * len(DELAYS_MS)
    print(f"bench: {args.trials} reactions per build and delay, {workers} lanes side by side; "
          f"{waits} waits of a plain QTimer", flush=True)
    jobs = []
    for server in servers:
        for delay in DELAYS_MS:
            jobs.append((lane_name(f"ours-{delay}", server), lanes.reaction_lane, tools.program,
                         delay, args.trials))
        jobs.append((lane_name("onset", server), lanes.onset_lane, args.onset_beeps))
    jobs += card_jobs(args, servers)
    for delay in DELAYS_MS:
        jobs.append((f"naive-{delay}", lanes.reaction_lane, tools.naive, delay, args.trials))
    jobs.append(("qtimer-coarse", lanes.qtimer_lane, "coarse", waits))
    jobs.append(("qtimer-precise", lanes.qtimer_lane, "precise", waits))
    raw.update(run_parallel(jobs, tools, out, workers))
    print("bench: the history of attempts, 1,000,000 on file", flush=True)
    try:
        raw["history"] = history.run(build)
    except Exception:  # its failure must not cost the lanes' figures
        print(f"  [history] FAILED\n{traceback.format_exc()}", flush=True)
        raw["history"] = None
    device_rows = None
    if args.device_trials:
        print(f"bench: {args.device_trials} reactions per output device, uncalibrated and "
              "calibrated", flush=True)
        raw["devices"] = devices.run(tools, out, args.device_trials, servers, workers=workers)
        device_rows = devices.device_figures(raw["devices"], servers, devices.DEVICE_DELAYS_MS)
    raw.update(run_busy_machine(args.busy_trials, servers, tools, out))
    took = time.monotonic() - began

    figures = analysis.figures(raw, DELAYS_MS)
    figures["busy_machine"] = busy_machine_figures(raw, servers)
    figures["servers"] = {s: analysis.server_figures(raw, DELAYS_MS, lambda n, s=s: lane_name(n, s))
                          for s in servers}
    machine = report.machine()
    command = args.command or " ".join(shlex.quote(a) for a in sys.argv)
    when = datetime.datetime.now()
    table = report.render(figures, machine, command, when, took, workers, args.cpu_seconds,
                          "e2e")
    table += "\n".join(history.render(raw["history"])) + "\n"
    if device_rows is not None:
        table += "\n" + "\n".join(devices.render(device_rows, args.device_trials)) + "\n"
    print(table)
    stem = report.write_results(args.results, when.strftime("%Y-%m-%d"), table,
                                {"machine": machine, "command": command, "figures": figures,
                                 "raw": raw})
    print(f"bench: wrote {stem}.md and {stem}.json in {took:.0f} s", flush=True)
    missing = [name for name, result in raw.items() if result is None]
    missing += [name for name, result in (raw.get("devices") or {}).items() if result is None]
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
