# SPDX-License-Identifier: GPL-3.0-or-later
"""The benchmark lanes. Each runs on a private desktop of its own and returns its raw
measurements (times in microseconds of CLOCK_MONOTONIC); bench.py sums them up."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from .harness import (RECORDS_FILE, Desktop, Display, LogFollower, Program, Responder,
                     SetupError, read_records, wait_until)

PROBE_KINDS = ("bench-wait", "bench-beep", "bench-press", "bench-xkey")
# The Start button stays off this long after a stop.
DEBOUNCE = 1.1
# Waits drawn in this range (seconds) instead of 1 s to 13 s: the same program, many waits.
SHORT_WAITS = (1.05, 1.25)


class Tools:
    def __init__(self, build, sessions, decoder):
        self.build = build
        # The session script of each sound server: {"pulseaudio": ..., "pipewire": ...}.
        self.sessions = sessions
        self.decoder = decoder
        self.program = os.path.join(build, "bench", "ubrin-test-probed")
        self.naive = os.path.join(build, "bench", "ubrin-test-naive")
        self.responder = os.path.join(build, "bench", "ubrin-bench-responder")
        self.startup = os.path.join(build, "bench", "ubrin-bench-startup")
        self.busy = os.path.join(build, "bench", "ubrin-bench-busy")
        self.qtimer = os.path.join(build, "bench", "ubrin-bench-qtimer")
        self.bare_window = os.path.join(build, "bench", "ubrin-bench-bare-window")
        self.onset_bench = os.path.join(build, "bench", "sound-onset-bench")
        self.card_bench = os.path.join(build, "bench", "pipe-dac-bench")


class Lane:
    """One lane's desktop (on one sound server), logs and working directories."""

    def __init__(self, name, tools, out, server="pulseaudio"):
        self.name = name
        self.tools = tools
        self.server = server
        self.logs = os.path.join(out, "logs", name)
        shutil.rmtree(self.logs, ignore_errors=True)
        os.makedirs(self.logs)
        self.desktop = Desktop(tools.sessions[server], self.logs)
        self.desktop.start()
        self.display = Display(self.desktop.env)
        self.notes = []

    def workdir(self, name):
        path = os.path.join(self.desktop.root, name)
        os.mkdir(path)
        return path

    def note(self, text):
        self.notes.append(text)
        print(f"  [{self.name}] {text}", flush=True)

    def launch(self, binary, name, workdir, env=None):
        """The program with its window shown and active, and a reader of its timing lines."""
        self.desktop.env.update(env or {})
        program = Program(self.desktop, self.display, binary, workdir, name)
        program.wait_main_window()
        program.activate()
        probes = LogFollower(os.path.join(self.logs, name + ".log"), PROBE_KINDS)
        return program, probes

    def close(self):
        self.desktop.close()


def _activate(lane, program):
    if lane.display.active_window() != program.main_window:
        program.activate()


def _enter_name(lane, program):
    """The record dialog (the only other window then): a one-letter name and Enter."""
    dialog = program.wait_other_window(3)
    lane.display.activate(dialog)
    lane.display.type_text("b")
    lane.display.key("Return")
    program.wait_gone(dialog, 3)


def _close_other_windows(lane, program):
    """After a failed trial: a name for a record dialog, Enter for a message."""
    for _ in range(5):
        others = program.other_windows()
        if not others:
            return
        lane.display.activate(others[0])
        lane.display.type_text("b")
        lane.display.key("Return")
        time.sleep(0.2)


def _stored_delay(lane, program, default_records):
    """The delay the program stored at rank 1; the records go back to the default entries, so
    that every next time enters the table too."""
    path = program.path(RECORDS_FILE)

    def stored():
        lines = read_records(lane.tools.decoder, path)
        return lines[0] if lines and lines[0].startswith('"b",') else None
    line = wait_until(stored, 3, 0.01, "the new record in the records file")
    with open(path + ".new", "wb") as fresh:
        fresh.write(default_records)
    os.replace(path + ".new", path)
    return float(line.split(",")[1])


def reaction_lane(lane, binary, delay_ms, trials, load=None):
    """Start, beep, the responder presses delay_ms after the tone's onset; the stored delay.
    load: a machine load started once the program and the robot are up (see MachineLoad)."""
    responder = Responder(lane.desktop, lane.tools.responder)
    workdir = lane.workdir("work")
    program, probes = lane.launch(binary, "program", workdir,
                                  {"UBRIN_BENCH_WAIT": "%g:%g" % SHORT_WAITS})
    records_path = program.path(RECORDS_FILE)
    wait_until(lambda: os.path.exists(records_path), 5, 0.01, "the records file")
    with open(records_path, "rb") as records:
        default_records = records.read()

    results = []
    failures = 0
    if load:
        load.start()
    next_start = time.monotonic()
    while len(results) < trials and failures < 10:
        time.sleep(max(0.0, next_start - time.monotonic()))
        try:
            trial = _reaction_trial(lane, program, probes, responder, delay_ms, default_records)
        except (AssertionError, TimeoutError, RuntimeError) as error:
            failures += 1
            lane.note(f"trial {len(results) + 1} failed: {error}")
            responder.disarm()
            _close_other_windows(lane, program)
            next_start = time.monotonic() + DEBOUNCE + 0.5
            continue
        results.append(trial)
        next_start = trial["stop_sent_us"] / 1e6 + DEBOUNCE + 0.1
    time.sleep(0.3)  # the last tone's end
    if load:
        load.stop()
    responder.close()
    probes.close()
    return {"trials": results, "onsets": responder.events.all("onset"),
            "responder_realtime": responder.realtime,
            "tones": responder.events.all("tone"), "failures": failures}


def _reaction_trial(lane, program, probes, responder, delay_ms, default_records):
    _activate(lane, program)
    for kind in PROBE_KINDS:
        probes.events.skip_pending(kind)
    responder.events.skip_pending("press")
    responder.arm(delay_ms)
    start_sent = responder.key()["sent_us"]
    wait = probes.events.next("bench-wait", 2)
    if wait is None:
        raise AssertionError("the start press was not taken")
    beep = probes.events.next("bench-beep", wait["cible_us"] / 1e6 + 2)
    if beep is None:
        raise AssertionError("no beep")
    press = responder.events.next("press", delay_ms / 1000 + 0.6)
    heard = press is not None
    if not heard:
        # A beep the monitor never heard: end the test by hand.
        responder.disarm()
        press = responder.events.next("press", 0.05)
    if press is None:
        press = responder.key()
        heard = False
    stop = probes.events.next("bench-press", 2)
    if stop is None:
        raise AssertionError("the stop press was not taken")
    # The stop's key press as the user-interface thread took it from the queue, with the X
    # server's stamp: the last one before the press was timed.
    xkeys = [k for k in probes.events.all("bench-xkey") if k["seen_us"] >= press["before_us"]]
    xkey = xkeys[0] if xkeys else {}
    _enter_name(lane, program)
    stored = _stored_delay(lane, program, default_records)
    return {"start_sent_us": start_sent, "cible_us": wait["cible_us"],
            "depart_us": wait["depart_us"], "drawn_us": beep["drawn_us"],
            "step_us": beep["step_us"], "bip_us": beep["bip_us"], "late_us": beep["late_us"],
            "last_pass_us": beep["last_pass_us"], "last_pass_slept": beep["last_pass_slept"],
            "heard": heard, "target_us": press.get("target_us"),
            "stop_before_us": press.get("before_us"), "stop_sent_us": press["sent_us"],
            "key_at_us": stop["key_us"], "press_at_us": stop["at_us"],
            "delai_us": stop["delai_us"], "stored_s": stored,
            "x_stamp_ms": xkey.get("stamp_ms"), "x_seen_us": xkey.get("seen_us")}


def _cpu_ticks(pids):
    """utime + stime of all the threads of these processes."""
    total = 0
    for pid in pids:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        total += int(fields[11]) + int(fields[12])
    return total


def _tasks(pids):
    return [(pid, task) for pid in pids for task in os.listdir(f"/proc/{pid}/task")]


def _cpu_ns(pids):
    """CPU time of all the processes' threads, in nanoseconds, from the scheduler."""
    total = 0
    for pid, task in _tasks(pids):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                total += int(stat.read().split()[0])
        except OSError:
            pass
    return total


def _threads(pids):
    """{thread id: (name, CPU nanoseconds, voluntary context switches)} of the processes."""
    threads = {}
    for pid, task in _tasks(pids):
        base = f"/proc/{pid}/task/{task}"
        try:
            with open(base + "/comm") as comm, open(base + "/schedstat") as stat, \
                    open(base + "/status") as status:
                switches = next(int(line.split()[1]) for line in status
                                if line.startswith("voluntary_ctxt_switches"))
                threads[task] = (comm.read().strip(), int(stat.read().split()[0]), switches)
        except (OSError, StopIteration):
            pass
    return threads


def _per_thread(before, after, span):
    """Per thread name: per cent of one core, and wake-ups (voluntary switches) per second."""
    shares = {}
    for task, (name, ns, switches) in after.items():
        _, ns0, switches0 = before.get(task, (name, 0, 0))
        share, wakeups = shares.get(name, (0.0, 0.0))
        shares[name] = (share + 100.0 * (ns - ns0) / 1e9 / span,
                        wakeups + (switches - switches0) / span)
    return shares


def _measure_cpu(pids, seconds):
    """Per cent of one core, per named set of processes ({name: [pid...]}), over the whole span
    (from /proc/PID/stat) and per second (from the scheduler's nanosecond counts)."""
    hz = os.sysconf("SC_CLK_TCK")
    began = time.monotonic()
    ticks0 = {name: _cpu_ticks(group) for name, group in pids.items()}
    threads0 = {name: _threads(group) for name, group in pids.items()}
    last_ns = {name: _cpu_ns(group) for name, group in pids.items()}
    per_second = {name: [] for name in pids}
    last_t = began
    for second in range(1, seconds + 1):
        time.sleep(max(0.0, began + second - time.monotonic()))
        now = time.monotonic()
        for name, group in pids.items():
            ns = _cpu_ns(group)
            per_second[name].append(100.0 * (ns - last_ns[name]) / 1e9 / (now - last_t))
            last_ns[name] = ns
        last_t = now
    span = time.monotonic() - began
    return {name: {"whole_percent": 100.0 * (_cpu_ticks(group) - ticks0[name]) / hz / span,
                   "per_second_percent": per_second[name], "seconds": span,
                   "threads": _per_thread(threads0[name], _threads(group), span)}
            for name, group in pids.items()}


# The sound server's processes in a session: PulseAudio's daemon; PipeWire's daemon, its pulse
# layer (which serves the program) and its session manager.
SERVER_PID_FILES = {"pulseaudio": ("pid",),
                    "pipewire": ("pipewire.pid", "pulse.pid", "wireplumber.pid")}


def _sound_server_pids(lane):
    pids = []
    for name in SERVER_PID_FILES[lane.server]:
        with open(os.path.join(lane.desktop.pulse["SOUND_SESSION_DIR"], name)) as pid:
            pids.append(int(pid.read()))
    return pids


def cpu_lane(lane, seconds):
    """One wait of the program, measured from its start to just before its beep."""
    workdir = lane.workdir("work")
    program, probes = lane.launch(lane.tools.program, "program", workdir,
                                  {"UBRIN_BENCH_WAIT": f"{seconds + 0.5}:{seconds + 0.5}"})
    lane.display.key("a")
    if probes.events.next("bench-wait", 3) is None:
        raise SetupError("the program did not start its wait")
    measured = _measure_cpu({"ours": [program.pid], "server": _sound_server_pids(lane)}, seconds)
    probes.close()
    return measured


def busy_lane(lane, seconds):
    """The literal design's wait, spinning on processEvents(), for as long."""
    busy = lane.desktop.spawn([lane.tools.busy, str(seconds + 10)], "busy")
    time.sleep(2)
    if busy.poll() is not None:
        raise SetupError("the busy loop ended at once")
    return _measure_cpu({"busy": [busy.pid], "server": _sound_server_pids(lane)}, seconds)


def _memory_runtime_dir(lane):
    """A runtime folder in memory, as a desktop session's /run/user/UID is (a tmpfs): the
    program's single-instance lock is synced to disk as it is taken, which costs nothing there
    but milliseconds on the lane's own folder, on disk, under another's writes. None where the
    machine has no /dev/shm."""
    if not os.path.isdir("/dev/shm"):
        lane.note("no /dev/shm: the runtime folder is on disk")
        return None
    return tempfile.mkdtemp(prefix="ubrin-bench-runtime-", dir="/dev/shm")


def startup_lane(lane, runs):
    """exec to the window mapped, and resident memory 1 s later, each run in a new directory;
    the program and a bare Qt window (the baseline) in turn, so that both meet the same load."""
    results = {"runs": [], "bare": []}
    runtime = _memory_runtime_dir(lane)
    env = dict(lane.desktop.env, **({"XDG_RUNTIME_DIR": runtime} if runtime else {}))
    try:
        for run in range(runs):
            for kind, program in (("runs", lane.tools.program), ("bare", lane.tools.bare_window)):
                workdir = lane.workdir(f"{kind}{run}")
                probe = lane.desktop.spawn([lane.tools.startup, "1000", program],
                                           f"startup-{kind}{run}", cwd=workdir, env=env,
                                           stdout=subprocess.PIPE)
                out, _ = probe.communicate(timeout=30)
                for line in out.decode().splitlines():
                    parsed = line.split()
                    if parsed and parsed[0] == "startup":
                        results[kind].append(
                            {k: int(v) for k, v in (w.split("=") for w in parsed[1:])})
    finally:
        if runtime:
            shutil.rmtree(runtime, ignore_errors=True)
    return results


def qtimer_lane(lane, kind, waits):
    """A plain QTimer at the deadline, for as many waits of the same range."""
    process = lane.desktop.spawn(
        [lane.tools.qtimer, str(waits), str(SHORT_WAITS[0]), str(SHORT_WAITS[1]), kind],
        "qtimer")
    budget = waits * SHORT_WAITS[1] + 30
    process.wait(timeout=budget)
    follower = LogFollower(os.path.join(lane.logs, "qtimer.log"), ("bench-beep",))
    time.sleep(0.2)
    follower.close()
    return {"beeps": follower.events.all("bench-beep")}


def _beep_lines(process, beeps, tool):
    out, _ = process.communicate(timeout=beeps * 4 + 60)
    result = {"beeps": [], "summary": []}
    for line in out.decode(errors="replace").splitlines():
        words = line.split()
        if words and words[0] == "beep":
            result["beeps"].append({k: float(v) for k, v in (w.split("=") for w in words[1:])})
        else:
            result["summary"].append(line)
    if not result["beeps"]:
        raise SetupError(f"{tool} heard nothing: " + " / ".join(result["summary"]))
    result["asked"] = beeps
    return result


def onset_lane(lane, beeps):
    """The audio layer alone, as the program drives it (sound-onset-bench): the reported onset
    against the heard one, the tones' lengths and the play call's cost, on the lane's server."""
    env = dict(lane.desktop.env, **lane.desktop.pulse)
    # The output the program itself chooses on that server.
    if lane.server == "pipewire":
        env.setdefault("UBRIN_SOUND", "pipewire")
    process = lane.desktop.spawn([lane.tools.onset_bench, "--raw", str(beeps), "1000"],
                                 "onset-bench", env=env, stdout=subprocess.PIPE)
    return _beep_lines(process, beeps, "sound-onset-bench")


def card_lane(lane, beeps):
    """The PulseAudio output alone against a sound card of the bench's own (pipe-dac-bench): a
    pipe sink read at the pace of the steady clock, so that the heard onset is dated without the
    server's reports."""
    env = dict(lane.desktop.env, **lane.desktop.pulse)
    process = lane.desktop.spawn([lane.tools.card_bench, str(beeps), "1000"], "card-bench",
                                 env=env, stdout=subprocess.PIPE)
    return _beep_lines(process, beeps, "pipe-dac-bench")


# What a parallel C++ build asks of a machine: a compiler per core, memory, the disk.
HEAVY_SOURCE = r"""
#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>
template <int N> struct Step {
    static int run(const std::string &s) {
        static const std::regex pattern("([a-z]+)_" + std::to_string(N) + "[0-9]*");
        std::map<std::string, std::function<int(int)>> table{{s, [](int x) { return x + N; }}};
        return Step<N - 1>::run(s) + int(std::regex_search(s, pattern)) + table[s](N);
    }
};
template <> struct Step<0> { static int run(const std::string &) { return 0; } };
int main(int argc, char **argv) { return Step<120>::run(argv[argc - 1]); }
"""


class MachineLoad:
    """Saturates the machine: one compiler loop per core (a template- and regex-heavy file at
    -O2), a process that keeps walking through a block of memory, and one that writes and
    syncs files; all at normal priority, in the lane's directory, ended with the lane."""

    def __init__(self, lane, memory_mb=2048, disk_mb=256):
        self.lane = lane
        self.memory_mb = memory_mb
        self.disk_mb = disk_mb
        self.processes = []

    def start(self):
        root = self.lane.workdir("load")
        source = os.path.join(root, "heavy.cpp")
        with open(source, "w") as out:
            out.write(HEAVY_SOURCE)
        cores = os.cpu_count() or 1
        for job in range(cores):
            obj = os.path.join(root, f"heavy{job}.o")
            self.processes.append(self.lane.desktop.spawn(
                ["sh", "-c", f"while :; do g++ -O2 -c {source} -o {obj}; done"], f"load-cc{job}"))
        self.processes.append(self.lane.desktop.spawn(
            [sys.executable, "-c",
             "import sys\nblock = bytearray(int(sys.argv[1]) << 20)\nwhile True:\n"
             "    for i in range(0, len(block), 4096):\n        block[i] = (block[i] + 1) & 255",
             str(self.memory_mb)], "load-memory"))
        data = os.path.join(root, "disk")
        self.processes.append(self.lane.desktop.spawn(
            ["sh", "-c", f"while :; do dd if=/dev/zero of={data} bs=1M count={self.disk_mb} "
             f"conv=fsync status=none; rm -f {data}; done"], "load-disk"))
        time.sleep(3)  # the compilers under way

    def stop(self):
        for process in self.processes:
            try:
                os.killpg(process.pid, 9)
            except ProcessLookupError:
                pass
            process.wait()
        self.processes = []


def busy_machine_lane(lane, delay_ms, trials):
    """The reaction robot while the machine builds C++ on every core, fills memory and writes
    to disk: where a late press waits, and what the program still reports."""
    load = MachineLoad(lane)
    try:
        result = reaction_lane(lane, lane.tools.program, delay_ms, trials, load)
    finally:
        load.stop()
    result["load"] = {"compilers": os.cpu_count(), "memory_mb": load.memory_mb,
                      "disk_mb": load.disk_mb}
    return result
