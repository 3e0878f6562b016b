#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Measures whether the screen reader speaks over the beep when "Réduire fenêtre" restores the
window at the beep: the tone and Orca's speech (speech-dispatcher and espeak-ng) are recorded
together on the null sink's monitor, and the first sound that is not the 3000 Hz tone is
dated against the tone's onset. Run by hand, with the benchmark build's program, whose wait
can be forced short (the five-minute range would otherwise wait up to five minutes):

    PYTHONPATH=. python3 -m e2e.speech_over_tone --binary build-bench/bench/ubrin-test-probed \\
        --decoder build/e2e/ubrin-records-plain --sound-session tools/pulse-session.sh \\
        --out /tmp/speech-over-tone [--runs 5] [--press-after 0.1]

Each run starts a test by key with the 5-minute range chosen, stops it with a key
--press-after seconds after the heard onset, and prints the tone's onset, the first speech
heard after it and the delay the program showed.
"""

import argparse
import array
import math
import os
import sys
import time

from .accessibility_scenario import DELAY, chord, spoken_delay, write_records
from .desktop import Desktop, wait_until
from .monitor import RATE, THRESHOLD, MonitorReader, header_constant
from .program import Program, add_program_options
from .screen_reader import ScreenReader
from .xwin import Display

FRAME = RATE // 200  # 5 ms
_BEEP = os.path.join("src", "reaction", "BeepTone.h")
TONE_HZ = header_constant(_BEEP, "toneFrequencyHz")
TONE_SECONDS = header_constant(_BEEP, "toneSamples") / header_constant(_BEEP, "toneSampleRate")
LOUD = THRESHOLD  # the tone detector's threshold
# Five fast records: a reaction of 0.1 s enters none of them, and is only announced.
FAST_RECORDS = "".join(f'"R{i}",0.0{i + 4},#2026-12-20#,"Rapide"\r\n' for i in range(1, 6))
# A wait of 3.5 s to 4 s in the 5-minute range (the probe maps its range onto 1 + 12 r).
FORCED_WAIT = "1.10:1.12"


class Recorder(MonitorReader):
    """Every sample the sink plays, with the monotonic time of the first one."""

    def __init__(self, desktop):
        self.samples = array.array("h")
        self.first = None
        super().__init__(desktop, "speech-over-tone", 4096)

    def _take(self, samples, now):
        if self.first is None:
            self.first = now - len(samples) / RATE
        self.samples.extend(samples)

    def time_of(self, index):
        return self.first + index / RATE

    def index_of(self, moment):
        return max(0, int((moment - self.first) * RATE))


def residual_ratio(frame):
    """How much of a frame's energy is not the 3000 Hz tone (0 for a pure tone)."""
    n = len(frame)
    total = sum(x * x for x in frame)
    if total == 0:
        return 0.0, 0.0
    w = 2 * math.pi * TONE_HZ / RATE
    c = sum(x * math.cos(w * i) for i, x in enumerate(frame))
    s = sum(x * math.sin(w * i) for i, x in enumerate(frame))
    tone = 2 * (c * c + s * s) / n
    return max(0.0, total - tone) / total, math.sqrt(total / n)


def analyse(recorder, since):
    """The tone's onset and the first frame of other sound after it, as monotonic times."""
    samples = recorder.samples
    start = recorder.index_of(since)
    # The tone: the first loud frame that is almost all 3000 Hz (speech may come before it).
    onset = None
    for begin in range(start, len(samples) - 2 * FRAME, FRAME // 4):
        ratio, rms = residual_ratio(samples[begin + FRAME // 2:begin + FRAME // 2 + FRAME])
        if rms >= LOUD and ratio < 0.2:
            onset = next(i for i in range(begin, begin + 2 * FRAME) if abs(samples[i]) >= LOUD)
            break
    if onset is None:
        return None, None
    tone_end = onset + int(TONE_SECONDS * RATE)
    for begin in range(onset, len(samples) - FRAME, FRAME):
        # The frames where the tone starts or stops are broadband clicks, not speech.
        if begin < onset + FRAME or abs(begin - tone_end) < 2 * FRAME:
            continue
        frame = samples[begin:begin + FRAME]
        ratio, rms = residual_ratio(frame)
        # Loud enough to hear, and mostly not the tone: speech.
        if rms >= 300 and ratio > 0.5:
            return recorder.time_of(onset), recorder.time_of(begin)
    return recorder.time_of(onset), None


def choose_five_minutes(display, reader, program):
    program.activate()
    chord_env = type("Ctx", (), {"desktop": program.desktop})()
    chord(chord_env, "alt+o")
    wait_until(lambda: (reader.focus() or {}).get("name", "").startswith("Temps"), 5, 0.1,
               "the Option menu")
    time.sleep(0.3)
    display.key("Right")
    wait_until(lambda: (reader.focus() or {}).get("name") == "12 secondes", 5, 0.1,
               "the range submenu")
    time.sleep(0.3)
    display.key("Down")
    wait_until(lambda: (reader.focus() or {}).get("name") == " 5 minutes", 5, 0.1,
               "the 5-minute item")
    display.key("Return")
    time.sleep(1.0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_program_options(parser)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--press-after", type=float, default=0.1)
    args = parser.parse_args()
    logs = os.path.abspath(os.path.join(args.out, "logs", "speech-over-tone"))
    os.makedirs(logs, exist_ok=True)
    results = []
    with Desktop(os.path.abspath(args.sound_session), logs) as desktop:
        desktop.start()
        desktop.env["UBRIN_BENCH_WAIT"] = FORCED_WAIT
        reader = ScreenReader(desktop, speech_on_own_sink=False)
        recorder = Recorder(desktop)
        display = Display(desktop.env)
        workdir = os.path.join(desktop.root, "work")
        os.mkdir(workdir)
        ctx = type("Ctx", (), {"desktop": desktop, "decoder": os.path.abspath(args.decoder),
                               "workdir": workdir})()
        write_records(ctx, FAST_RECORDS)
        program = Program(desktop, display, os.path.abspath(args.binary), workdir)
        program.wait_main_window()
        program.activate()
        program.learn_start_caption()
        time.sleep(1.5)
        choose_five_minutes(display, reader, program)
        for run in range(args.runs):
            program.activate()
            time.sleep(1.0)
            pressed = time.monotonic()
            display.key("a")
            # The heard onset, from the recording as it comes.
            onset = wait_until(lambda: analyse(recorder, pressed)[0], 10, 0.01, "the beep")
            time.sleep(max(0.0, onset + args.press_after - time.monotonic()))
            display.key("b")
            time.sleep(2.5)
            onset, speech = analyse(recorder, pressed)
            said = reader.program_said(pressed)
            first_said = next((u for u in said if u.when >= onset), None)
            delay, text = spoken_delay(said)
            results.append((onset, speech, first_said, delay))
            gap = (speech - onset) * 1000 if speech else None
            logged = (first_said.when - onset) * 1000 if first_said else None
            print(f"run {run + 1}: beep {onset - pressed:.3f} s after the start key; ", end="")
            print(f"speech heard {gap:.0f} ms after the tone's onset"
                  if gap is not None else "no speech heard", end="")
            print(f"; Orca's log: first utterance {logged:.0f} ms after the onset "
                  f"({first_said.text!r})" if first_said else "; Orca said nothing", end="")
            print(f"; delay said {text!r}", flush=True)
            time.sleep(1.5)
    gaps = [(s - o) * 1000 for o, s, _, _ in results if s is not None]
    if gaps:
        print(f"speech after onset: min {min(gaps):.0f} ms, max {max(gaps):.0f} ms over "
              f"{len(gaps)} runs; the tone lasts {TONE_SECONDS * 1000:.0f} ms")
    return 0 if gaps and min(gaps) >= TONE_SECONDS * 1000 else 1


if __name__ == "__main__":
    sys.exit(main())
