#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The program on output devices that delay the sound by D before the real end: the reaction
robot's error with the device as it comes (uncalibrated) and after `ubrin-test --calibrer`, at
D = 40, 150 and 250 ms, on each sound server; writes RESULTS/<date>-devices.md (raw
measurements beside it in RESULTS/<date>-devices.json).

    python3 -m bench.devices --build BUILD-DIR [--trials N] [--delays LIST] [--servers LIST]

Two kinds of device, in front of the session's null sink (the real end, where the robot
listens): one that delays without reporting it (PipeWire's `pw-loopback --delay`, or on
PulseAudio a null sink and `module-loopback latency_msec=D` into the real end), and on PipeWire
one that delays and reports it (`reporting-delay-sink` of the sound tests). The default sink is
the device, the default source the real end's monitor (the "microphone" of the calibration).
Each run (uncalibrated, calibrated) has a desktop of its own, so that no correction leaks from
one to the other.
"""

import argparse
import datetime
import os
import shlex
import subprocess
import sys
import time

from . import analysis, lanes, report
from .harness import SetupError, wait_until
from .stats import summary

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
DEVICE_DELAYS_MS = (40, 150, 250)
# The robot's own reaction, after the tone it hears at the real end.
PRESS_MS = 150
SLOW_SINK = "ubrin_slow"
SERVERS = ("pulseaudio", "pipewire")
# The kinds of device, and the servers that have one.
KINDS = {"unreported": SERVERS, "reporting": ("pipewire",)}
# A calibration refused (the test device missed a cycle under load: the beeps disagree) is run
# again, as the sound tests do; a fault of the program is refused every time.
CALIBRATION_ROUNDS = 3


def reporting_sink_path(build):
    return os.path.join(build, "tests", "sound", "reporting-delay-sink")


def _session_env(lane):
    return dict(lane.desktop.env, **lane.desktop.pulse)


def _pactl(lane, *args):
    return subprocess.run(["pactl", *args], env=_session_env(lane), capture_output=True,
                          text=True, timeout=10)


def unreported_device(lane, delay_ms):
    """A sink that delays delay_ms before the real end and reports nothing of it, made the
    default sink; the real end's monitor becomes the default source."""
    real_end = lane.desktop.pulse["SOUND_SESSION_SINK"]
    env = _session_env(lane)
    if lane.server == "pipewire":
        lane.desktop.spawn(
            ["pw-loopback", "--delay", str(delay_ms / 1000), "--capture-props",
             f"media.class=Audio/Sink node.name={SLOW_SINK} node.description=Lente",
             "--playback", real_end], "device", env=env)
    else:
        for module in (["module-null-sink", f"sink_name={SLOW_SINK}", "rate=48000",
                        "channels=2", "sink_properties=device.description=Lente"],
                       ["module-loopback", f"source={SLOW_SINK}.monitor", f"sink={real_end}",
                        f"latency_msec={delay_ms}"]):
            loaded = _pactl(lane, "load-module", *module)
            if loaded.returncode != 0:
                raise SetupError(f"{module[0]}: {loaded.stderr.strip()}")
        # The loopback's delay follows the sink's latency, which follows its lowest-latency
        # stream: a silent stream held on it keeps the delay steady, as a real device's is.
        lane.desktop.spawn(["pacat", "--playback", f"--device={SLOW_SINK}",
                            "--latency-msec=5", "--raw", "/dev/zero"], "steady", env=env)
    _make_default(lane, SLOW_SINK)


def reporting_device(lane, delay_ms):
    """A sink that delays delay_ms before the real end and reports it (PipeWire only)."""
    real_end = lane.desktop.pulse["SOUND_SESSION_SINK"]
    lane.desktop.spawn([reporting_sink_path(lane.tools.build), SLOW_SINK, "Annoncée",
                        str(delay_ms), real_end], "device", env=_session_env(lane))
    _make_default(lane, SLOW_SINK)


def _make_default(lane, sink):
    real_end = lane.desktop.pulse["SOUND_SESSION_SINK"]
    wait_until(lambda: sink in _pactl(lane, "list", "short", "sinks").stdout, 10, 0.05,
               "the delaying sink")
    for kind, name in (("sink", sink), ("source", real_end + ".monitor")):
        done = _pactl(lane, f"set-default-{kind}", name)
        if done.returncode != 0:
            raise SetupError(f"set-default-{kind} {name}: {done.stderr.strip()}")
    time.sleep(1)  # the loopback's buffer filled


def calibrate(lane):
    """`ubrin-test --calibrer` on the desktop's default sink and source, again after a refusal:
    the last exit status, what it said, and the refusals before."""
    refused = []
    for round in range(1, CALIBRATION_ROUNDS + 1):
        name = f"calibration{round}"
        process = lane.desktop.spawn([lane.tools.program, "--calibrer"], name,
                                     cwd=lane.workdir(name), env=_session_env(lane),
                                     stdout=subprocess.PIPE)
        out, _ = process.communicate(timeout=120)
        with open(os.path.join(lane.logs, name + ".log"), errors="replace") as log:
            errors = log.read().strip()
        text = (out.decode(errors="replace").strip() + "\n" + errors).strip()
        lane.note(f"--calibrer exited {process.returncode}: {text}")
        if process.returncode == 0:
            break
        refused.append(text)
    return {"status": process.returncode, "said": text, "refused": refused}


DEVICES = {"unreported": unreported_device, "reporting": reporting_device}


def device_lane(lane, kind, delay_ms, calibrated, trials):
    DEVICES[kind](lane, delay_ms)
    calibration = calibrate(lane) if calibrated else None
    if calibration and calibration["status"] != 0:
        raise SetupError("the calibration stored nothing: " + calibration["said"])
    reaction = lanes.reaction_lane(lane, lane.tools.program, PRESS_MS, trials)
    return {"kind": kind, "device_ms": delay_ms, "calibrated": calibrated,
            "calibration": calibration,
            "reaction": reaction}


def run_name(kind, delay, calibrated, server):
    return f"device-{kind}-{delay}-{'calibrated' if calibrated else 'uncalibrated'}@{server}"


def devices_of(servers):
    return [(s, k) for s in servers for k, where in KINDS.items() if s in where]


def run(tools, out, trials, servers=SERVERS, delays=DEVICE_DELAYS_MS, workers=4):
    """Every device run side by side, each on its server (the @ of its name); a failed run is
    reported, not fatal."""
    jobs = [(run_name(k, d, c, s), s, k, d, c) for s, k in devices_of(servers) for d in delays
            for c in (False, True)]
    # bench.py runs its lanes so; imported here, since bench.py runs this lane too.
    from .bench import run_parallel
    return run_parallel([(name, device_lane, k, d, c, trials) for name, s, k, d, c in jobs],
                        tools, out, workers)


def device_figures(raw, servers, delays):
    """Per server and D: bias, SD and p99 of |error| uncalibrated and calibrated, and the
    correction the calibration stored."""
    rows = []
    for server, kind in devices_of(servers):
        for delay in delays:
            row = {"server": server, "kind": kind, "device_ms": delay}
            for calibrated in (False, True):
                result = raw.get(run_name(kind, delay, calibrated, server))
                key = "calibrated" if calibrated else "uncalibrated"
                if not result:
                    row[key] = None
                    continue
                f = analysis.reaction_figures(result["reaction"], PRESS_MS)
                row[key] = {"error_ms": f["error_ms"],
                            "abs_error_ms": summary([abs(e) for e in f["errors"]]),
                            "trials": f["trials"], "left_out": f["trials"] - len(f["errors"])}
                if calibrated:
                    said = result["calibration"]["said"].splitlines()
                    # The line with the measured delay, its spread and n.
                    row["calibration"] = next((line for line in said if "ms (" in line),
                                              " ".join(said))
                    row["refused"] = len(result["calibration"]["refused"])
            rows.append(row)
    return rows


def _cell(f):
    if not f or not f["error_ms"]:
        return "run failed (see the logs)"
    e, a = f["error_ms"], f["abs_error_ms"]
    return (f"bias {e['mean']:+.3f} · SD {e['sd']:.3f} · p99 abs {a['p99']:.3f} "
            f"(n = {e['n']}, {f['left_out']} left out)")


SERVER_NAMES = {"pulseaudio": "PulseAudio", "pipewire": "PipeWire"}
DEVICE_NAMES = {("pulseaudio", "unreported"): "unreported: null sink + `module-loopback "
                                              "latency_msec=D`",
                ("pipewire", "unreported"): "unreported: `pw-loopback --delay D`",
                ("pipewire", "reporting"): "reported: `reporting-delay-sink` (INPUT Latency D)"}


def render(rows, trials):
    lines = ["## Output devices that delay the sound", "",
             f"The robot presses {PRESS_MS} ms after the tone it hears at the real end (the "
             "session's null sink), behind a sink that delays by D; stored − true reaction time "
             "in ms. Uncalibrated and calibrated (`ubrin-test --calibrer` first, the real end's "
             f"monitor as the microphone) are two desktops of their own, {trials} reactions "
             f"each; a calibration refused is run again, up to {CALIBRATION_ROUNDS} times (the "
             "refusals are counted in the last column).", "",
             "| server | device | D | uncalibrated | calibrated | the calibration said |",
             "| --- | --- | --- | --- | --- | --- |"]
    for r in rows:
        said = (r.get("calibration") or "—").replace("\n", " ").replace("|", "/")
        if r.get("refused"):
            said += f" ({r['refused']} refused before)"
        lines.append(f"| {SERVER_NAMES[r['server']]} | {DEVICE_NAMES[r['server'], r['kind']]} | "
                     f"{r['device_ms']} ms | {_cell(r['uncalibrated'])} | "
                     f"{_cell(r.get('calibrated'))} | {said} |")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--results", default=os.path.join(ROOT, "bench", "results"))
    parser.add_argument("--trials", type=int, default=20, help="reactions per run")
    parser.add_argument("--lanes", type=int, default=4, help="runs side by side")
    parser.add_argument("--delays", default=",".join(str(d) for d in DEVICE_DELAYS_MS))
    parser.add_argument("--servers", default=",".join(SERVERS))
    parser.add_argument("--sound-session", default=os.path.join(ROOT, "tools", "pulse-session.sh"))
    parser.add_argument("--pipewire-session",
                        default=os.path.join(ROOT, "tools", "pipewire-session.sh"))
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    out = os.path.join(build, "bench-out-devices")
    os.makedirs(out, exist_ok=True)
    servers = [s for s in args.servers.split(",") if s]
    delays = [int(d) for d in args.delays.split(",")]
    sessions = {"pulseaudio": os.path.abspath(args.sound_session),
                "pipewire": os.path.abspath(args.pipewire_session)}
    tools = lanes.Tools(build, sessions, os.path.join(build, "e2e", "ubrin-records-plain"))
    for path in (tools.program, tools.responder, tools.decoder, reporting_sink_path(build),
                 *sessions.values()):
        if not os.path.exists(path):
            sys.exit(f"bench.devices: {path} is missing (build with bench/run.sh)")
    began = time.monotonic()
    raw = run(tools, out, args.trials, servers, delays, args.lanes)
    took = time.monotonic() - began
    rows = device_figures(raw, servers, delays)
    when = datetime.datetime.now()
    m = report.machine()
    command = " ".join(["python3 -m bench.devices", *(shlex.quote(a) for a in sys.argv[1:])])
    page = "\n".join([f"# Output devices, {when:%Y-%m-%d %H:%M}", "",
                      f"Machine: {m['cpu']}, {m['cores']} cores, {m['os']}, {m['pipewire']}, "
                      f"Qt {m['qt']}. Command: `{command}`; {took:.0f} s; load average "
                      f"{open('/proc/loadavg').read().split()[0]} at the end.", "",
                      *render(rows, args.trials)[2:]]) + "\n"
    print(page)
    stem = report.write_results(args.results, when.strftime("%Y-%m-%d") + "-devices", page,
                                {"figures": rows, "raw": raw})
    print(f"bench.devices: wrote {stem}.md and {stem}.json in {took:.0f} s", flush=True)
    return 0 if all(raw.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
