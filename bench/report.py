# SPDX-License-Identifier: GPL-3.0-or-later
"""The results as a Markdown page: the machine, the command, the table, the details."""

import json
import os
import platform
import subprocess


def _first_line(args):
    try:
        out = subprocess.run(args, capture_output=True, text=True, timeout=10).stdout
    except OSError:
        return "?"
    return out.strip().splitlines()[0] if out.strip() else "?"


def machine():
    model = "?"
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return {"cores": os.cpu_count(), "kernel": platform.release(), "cpu": model,
            "os": _first_line(["sh", "-c", ". /etc/os-release && echo $PRETTY_NAME"]),
            "pulseaudio": _first_line(["pulseaudio", "--version"]),
            "pipewire": _first_line(["sh", "-c", "pipewire --version | grep -i linked"]),
            "qt": _first_line(["sh", "-c", "dpkg-query -W -f='${Version}' qt6-base-dev"])}


def _ms(value):
    return "—" if value is None else f"{value:.3f}"


def _set(s, unit="ms", bias=False):
    """"median · p99 · SD" (bias first when asked) of a summary, or a dash."""
    if not s:
        return "—", "—"
    parts = []
    if bias:
        parts.append(f"bias {_ms(s['mean'])}")
    parts += [f"median {_ms(s['median'])}", f"p99 {_ms(s['p99'])}", f"SD {_ms(s['sd'])}"]
    return str(s["n"]), " · ".join(parts) + f" {unit}"


def _whole_tones(figures):
    """Whole tones among the beeps whose tone the listener recorded entire."""
    judged = figures["trials"] - figures.get("listener_lost", 0)
    text = _percent(figures["whole"], judged)
    if figures.get("listener_lost"):
        text += f"; {figures['listener_lost']} the listener lost a stretch of, not judged"
    return text


def _whole(reaction):
    if not reaction:
        return "—", "—"
    return str(reaction["trials"]), _whole_tones(reaction)


def _cpu(c):
    if not c:
        return "—", "—"
    s = c["per_second"]
    return (f"{c['seconds']:.0f} s", f"{c['whole_percent']:.2f} % (per second: median "
            f"{s['median']:.2f} · p99 {s['p99']:.2f} · SD {s['sd']:.2f} %, n = {s['n']})")


def _percent(part, whole):
    return f"{part} of {whole} ({100.0 * part / whole:.0f} %)" if whole else "—"


def _servers_table(servers):
    """The program's own figures on each sound server, one column per server."""
    if not servers:
        return []
    names = list(servers)
    titles = {"pulseaudio": "PulseAudio", "pipewire": "PipeWire (its own output)"}

    def row(label, cell):
        return _row([label] + [cell(servers[n]) for n in names])

    def error(x):
        s, a = x["error_ms"], x["abs_error_ms"]
        if not s:
            return "—"
        return (f"bias {s['mean']:+.3f} · SD {s['sd']:.3f} · p99 abs {a['p99']:.3f} · "
                f"max abs {a['max']:.3f} ms (n = {s['n']})")

    def onset(x, key):
        o = x["onset"]
        return error(o) if o and key == "error" else "—"

    def cpu_cell(c):
        return "—" if not c else f"{c['whole_percent']:.3f} %"

    def call(x):
        c = (x["onset"] or {}).get("call_us")
        if not c:
            return "—"
        return f"median {c['median']:.0f} · p99 {c['p99']:.0f} µs (n = {c['n']})"

    def truths(x):
        d = (x["onset"] or {}).get("pulse_minus_native_ms")
        if not d:
            return "— (one truth only: no PipeWire)" if x["onset"] else "—"
        return (f"mean {d['mean']:+.3f} · SD {d['sd']:.3f} · min {d['min']:+.3f} · "
                f"max {d['max']:+.3f} ms")

    lines = ["", "## The program on each sound server, in the same run", "",
             _row(["figure"] + [titles.get(n, n) for n in names]),
             _row(["---"] * (len(names) + 1)),
             row("**measurement error**, reaction robot, D = 150 and 300 ms (reported − true)",
                 error),
             row("trials left out (not heard, the robot held up, or its timeline unsettled)",
                 lambda x: f"{x['left_out']} of {x['trials']}"),
             row("the output's predicted onset − heard onset, reaction lanes",
                 lambda x: "—" if not x["prediction_ms"] else
                 f"mean {x['prediction_ms']['mean']:+.3f} · SD {x['prediction_ms']['sd']:.3f} ms"),
             row("**whole tones**, reaction lanes", _whole_tones),
             row("**CPU during a 60 s wait**, program", lambda x: cpu_cell(x["cpu"])),
             row("**CPU during a 60 s wait**, sound server", lambda x: cpu_cell(x["cpu_server"])),
             row("audio layer alone (sound-onset-bench): reported − heard onset",
                 lambda x: onset(x, "error")),
             row("audio layer alone: whole tones",
                 lambda x: _percent(x["onset"]["whole"], x["onset"]["asked"]) if x["onset"]
                 else "—"),
             row("audio layer alone, against a card of the bench's own (pipe-dac-bench): "
                 "reported − heard onset", lambda x: error(x["card"]) if x.get("card") else "—"),
             row("against that card: whole tones",
                 lambda x: "—" if not x.get("card") else
                 _percent(x["card"]["whole"], x["card"]["heard"] - x["card"]["starved"])
                 + (f"; {x['card']['starved']} the card found the pipe short of, not dated"
                    if x["card"]["starved"] else "")),
             row("**the play call's cost**", call),
             row("heard onset as the pulse layer dates it − as PipeWire's clock does", truths),
             "",
             "The heard onset is dated on PulseAudio by its latency reports, on PipeWire by the "
             "graph's own clock through a native recording (bench/README.md); against the card, "
             "by the steady clock alone, at which the card reads a pipe sink (PulseAudio only: "
             "PipeWire's graph clock is already a truth of its own); the sound server's "
             "CPU is PulseAudio's daemon, or PipeWire's daemon with its pulse layer and its "
             "session manager. Bars: abs(bias) ≤ 0.5 ms, SD ≤ 0.3 ms, p99 abs ≤ 1 ms, 100 % "
             "whole tones, CPU < 0.1 % of a core each."]
    return lines


def _median_max(s):
    if not s:
        return "—", "—"
    return str(s["n"]), f"median {_ms(s['median'])} · max {_ms(s['max'])} ms"


SERVER_TITLES = {"pulseaudio": "PulseAudio", "pipewire": "PipeWire"}


def servers_and_busy(f):
    """The per-server table and the busy machine, for a run of the sound lanes alone."""
    return _servers_table(f.get("servers") or {}) + _busy_machine(f.get("busy_machine"))


def _busy_machine(per_server):
    lines = []
    for server, b in (per_server or {}).items():
        lines += _busy_machine_on(server, b)
    return lines


def _busy_machine_on(server, b):
    load = b["load"] or {}
    lines = ["", f"## A busy machine, {SERVER_TITLES.get(server, server)}", "",
             f"The reaction robot (D = 150 ms, {SERVER_TITLES.get(server, server)}) while {load.get('compilers')} compilers "
             f"loop over a template- and regex-heavy file at -O2, one process walks "
             f"{load.get('memory_mb')} MB of memory and one writes and syncs "
             f"{load.get('disk_mb')} MB files, all at normal priority.", "",
             _row(["figure", "n", "value"]), _row(["---"] * 3),
             _row(["**measurement error** (reported − true)", *_set(b["error_ms"], bias=True)]),
             _row(["reported more than 1 ms longer than true", "",
                   f"{b['over_1ms']} of {b['trials']}"]),
             _row(["in the X server (its stamp − the robot's send; whole ms)",
                   *_set(b["server_ms"])]),
             _row(["in Qt's reader thread and the user-interface thread's queue (taken − stamp)",
                   *_set(b["queue_ms"])]),
             _row(["the handler's own moment − true press (what a handler's clock read gives)",
                   *_set(b["handler_minus_true_ms"])]),
             _row(["the program's own part: its press moment − the X server's stamp "
                   "(at most 1 ms, the stamp's resolution)", *_median_max(b["program_ms"])]),
             _row(["whole tones", "", _whole_tones(b)])]
    for late in b["late"]:
        lines.append(f"- A late press: reported {late['error_ms']:+.3f} ms off; X server "
                     f"{late['server_ms']:.0f} ms, queue {late['queue_ms']:.3f} ms, handler "
                     f"{late['handler_ms']:.3f} ms after the send.")
    return lines


def _row(cells):
    return "| " + " | ".join(cells) + " |"


def _startup_rows(s):
    """The start-up and memory rows: the program beside the bare window of the same run."""
    s = s or {}
    bare = s.get("bare") or {}
    ratio = s.get("ratio_to_bare")
    return [_row(["**start-up** (exec → window mapped)", *_set(s.get("mapped_ms")),
                  "a bare one-button Qt window, runs alternated",
                  *_set(bare.get("mapped_ms")),
                  "< 150 ms; median ≤ 1.3 × the bare window's"
                  + (f" (here {ratio:.2f} ×)" if ratio else "")]),
            _row(["**resident memory** 1 s after start (VmRSS)",
                  *_set(s.get("rss_mb"), unit="MB"), "the bare window",
                  *_set(bare.get("rss_mb"), unit="MB"), "< 60 MB"])]


def startup_page(s, m, command, when, took):
    """The start-up lane alone, as `bench.py --startup-only` writes it."""
    return "\n".join([
        f"# Start-up, {when:%Y-%m-%d %H:%M}",
        "",
        f"Machine: {m['cores']} cores, {m['cpu']}, kernel {m['kernel']}, {m['os']}; Qt {m['qt']}.",
        "",
        f"Command: `{command}` ({took / 60:.1f} min; one private desktop: Xvfb, openbox, "
        "PulseAudio with a null sink). Each run starts in a new directory, its runtime folder "
        "in /dev/shm; the program's runs alternate with the bare window's. Times in ms, spread "
        "as the standard deviation; p99 is the nearest rank.",
        "",
        _row(["figure", "n", "ours", "baseline in the same run", "n", "baseline", "target"]),
        _row(["---"] * 7),
        *_startup_rows(s),
    ]) + "\n"


def render(f, m, command, when, took, workers, cpu_seconds, e2e_dir):
    r = f["reaction"]
    lines = [
        f"# Benchmarks, {when:%Y-%m-%d %H:%M}",
        "",
        f"Machine: {m['cores']} cores, {m['cpu']}, kernel {m['kernel']}, {m['os']}; "
        f"{m['pulseaudio']}, PipeWire {m.get('pipewire', '?')}, Qt {m['qt']}.",
        "",
        f"Command: `{command}` ({took / 60:.1f} min; {workers} lanes side by side, each on a "
        f"private desktop of {e2e_dir}/desktop.py: Xvfb, openbox, a sound server with a null sink; "
        f"PulseAudio unless the lane says PipeWire).",
        "",
        f"Waits are drawn in [1.05, 1.25) s in the reaction and lateness lanes (benchmark build "
        f"only), so that hundreds fit in minutes; the CPU lane measures the first {cpu_seconds} s of one wait of {cpu_seconds + 0.5:g} s, from its start. Times in ms, spread as "
        "the standard deviation; p99 is the nearest rank.",
        "",
        _row(["figure", "n", "ours", "baseline in the same run", "n", "baseline", "target"]),
        _row(["---"] * 7),
    ]
    for delay in (150, 300):
        lines.append(_row([f"**measurement error**, D = {delay} ms (reported − true delay)",
                           *_set((r.get(f"ours-{delay}") or {}).get("error_ms"), bias=True),
                           "QSoundEffect build",
                           *_set((r.get(f"naive-{delay}") or {}).get("error_ms"), bias=True),
                           "abs(bias) ≤ 1 ms, SD ≤ 0.5 ms"]))
    for delay in (150, 300):
        lines.append(_row([f"**whole tones** (136 ms complete), D = {delay} ms run",
                           *_whole(r.get(f"ours-{delay}")), "QSoundEffect build",
                           *_whole(r.get(f"naive-{delay}")), "100 %"]))
    c = f["cpu"]
    lines.append(_row(["**CPU during the wait**, per cent of one core (/proc/PID/stat)",
                       *_cpu(c.get("ours")), "busy processEvents() loop", *_cpu(c.get("busy")),
                       "< 1 %"]))
    lat = f["lateness"]
    lines.append(_row(["**beep lateness** (tone step − drawn deadline)",
                       *_set(lat.get("ours")), "plain QTimer (coarse, the default)",
                       *_set(lat.get("qtimer-coarse")), "p99 ≤ 1 ms"]))
    lines.append(_row(["", "", "", "QTimer with Qt::PreciseTimer",
                       *_set(lat.get("qtimer-precise")), ""]))
    lines.append(_row(["**input path** (XTest key sent → program's press timestamp)",
                       *_set(f["input"]), "—", "", "", "median ≤ 0.5 ms"]))
    lines += _startup_rows(f["startup"])

    lines += _servers_table(f.get("servers") or {})
    lines += _busy_machine(f.get("busy_machine"))
    lines += ["", "## Details", ""]
    realtime = [x["responder_realtime"] for x in r.values() if x]
    lines.append(f"- The responder's presses ran at real-time priority: "
                 f"{'yes' if all(realtime) else 'no (not permitted here)'}.")
    if c.get("ours-server") and c.get("busy-server"):
        lines.append(
            f"- CPU of the lane's sound server over the same {c['ours']['seconds']:.0f} s: "
            f"{c['ours-server']['whole_percent']:.2f} % beside our wait (its stream opens a "
            f"second before the beep), {c['busy-server']['whole_percent']:.2f} % beside the busy "
            "loop (no stream).")
    for name in ("ours-150", "ours-300", "naive-150", "naive-300"):
        x = r.get(name)
        if not x:
            lines.append(f"- {name}: lane failed (see the logs under the build's bench-out/).")
            continue
        lines.append(
            f"- {name}: {x['trials']} trials, {x['heard']} tones heard by the responder"
            f"{', %d left out: the monitor timeline had not settled' % x['unsettled'] if x['unsettled'] else ''}"
            f"{', %d left out: the responder was held up in its XTest call' % x['held_up'] if x['held_up'] else ''}. "
            f"Predicted onset (`temps_bip`) − heard onset: {_set(x['prediction_ms'])[1]}. "
            f"Responder's own lag (press sent − aimed moment): {_set(x['responder_lag_ms'])[1]}; "
            f"its XTest call and flush: {_set(x['responder_hold_ms'])[1]}. "
            f"Input path: {_set(x['input_ms'])[1]}. Heard tone length: "
            f"{_set(x['tone_length_ms'])[1]}. Stored delay − the program's own probe: "
            f"{_set(x['stored_minus_probe_ms'])[1]}.")
    if f.get("input_delivery"):
        lines.append(f"- Input path, ours, split: XTest send → key event in the window "
                     f"{_set(f['input_delivery'])[1]}; key event → the clock read of the stop "
                     f"(the press handler's steps) {_set(f['input_handler'])[1]}.")
    if f.get("onset_after_step"):
        lines.append(f"- The tone's predicted onset after the tone step, ours (the stream's "
                     f"buffered silence): {_set(f['onset_after_step'])[1]}.")
    for late in f.get("late_beeps", []):
        lines.append(f"- A late beep, ours: {late['late_ms']:.3f} ms after its deadline; the "
                     f"wait's last pass took {late['last_pass_ms']:.3f} ms"
                     f"{' and began with a sleep' if late['last_pass_slept'] else ' spinning'}.")
    if c.get("ours"):
        threads = ", ".join(f"{name} {share:.2f} % ({wakeups:.0f} wake-ups/s)"
                            for name, (share, wakeups) in
                            sorted(c["ours"]["threads"].items(), key=lambda kv: -kv[1][0]))
        lines.append(f"- CPU during our wait by thread: {threads}.")
    lines += [
        "",
        "How: the responder (bench/tools/responder.cpp) records the null sink's monitor, dates "
        "each frame by the server's own clock (PulseAudio: its latency reports; PipeWire: the "
        "graph's clock through a native recording; median of the last 0.5 s of dates; a tone "
        "heard while those spread over more than 1 ms is left out), takes a "
        "tone's onset as its first frame at or above 10 % of the tone's peak, and presses `a` "
        "through XTest D ms after it; the true delay is its press's send time minus that onset. "
        "The reported delay is rank 1 of the records file (read through the program's own "
        "scrambler), put back to the default entries after each trial. A tone is whole when it "
        "spans at least 135.5 ms without a hole over 0.5 ms. Beeps the responder did not hear "
        "are ended by a plain press and count as not whole.",
        "",
    ]
    return "\n".join(lines)


def write_results(folder, stem_name, page, data):
    """Writes a run's page and its raw figures as folder/stem_name.md and .json; returns the stem."""
    os.makedirs(folder, exist_ok=True)
    stem = os.path.join(folder, stem_name)
    with open(stem + ".md", "w") as md:
        md.write(page)
    with open(stem + ".json", "w") as raw:
        json.dump(data, raw, indent=None, separators=(",", ":"))
    return stem
