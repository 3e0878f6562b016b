# SPDX-License-Identifier: GPL-3.0-or-later
"""Listens to what the null sink plays, through its monitor source, and notes each beep's onset
on the monotonic clock: the ear of the person in front of the screen."""

import array
import os
import re
import subprocess
import threading
import time

RATE = 48000
_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir)


def header_constant(relative_path, name):
    """An integer constant of a C++ header of the repository: what the tests and the program
    know is read where it is written, not written again here."""
    path = os.path.join(_ROOT, relative_path)
    with open(path, encoding="utf-8") as header:
        found = re.search(r"constexpr int %s = (\d+);" % name, header.read())
    if not found:
        raise RuntimeError(f"{path} no longer defines {name}")
    return int(found.group(1))


# What counts as the tone is written once, beside the C++ detector of the sound tests and the
# benchmarks' robot: its threshold, and the silence that ends a tone.
_DETECTOR = os.path.join("src", "listening", "ToneTracker.h")
THRESHOLD = header_constant(_DETECTOR, "toneThreshold")
# A beep is a new one after this much silence (the tone itself lasts 136 ms).
GAP_SECONDS = header_constant(_DETECTOR, "toneEndSilenceMs") / 1000
CHUNK_BYTES = 2 * RATE // 500  # 2 ms of mono s16


class MonitorReader:
    """The null sink's monitor, recorded by parec as mono 16-bit samples at RATE. A thread reads
    it chunk by chunk and hands each chunk's samples to _take with the monotonic time the chunk
    arrived; subclasses set their own state before calling this constructor."""

    def __init__(self, desktop, client_name, chunk_bytes):
        self._chunk_bytes = chunk_bytes
        self._process = desktop.spawn(
            ["parec", "--raw", "--device=" + desktop.monitor_source, "--format=s16le",
             f"--rate={RATE}", "--channels=1", "--latency-msec=5", "--process-time-msec=2",
             "--client-name=" + client_name], "parec", stdout=subprocess.PIPE)
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        fd = self._process.stdout.fileno()
        pending = b""
        while True:
            chunk = os.read(fd, self._chunk_bytes)
            now = time.monotonic()
            if not chunk:
                return
            pending += chunk
            usable = len(pending) - len(pending) % 2
            samples = array.array("h", pending[:usable])
            pending = pending[usable:]
            self._take(samples, now)

    def _take(self, samples, now):
        raise NotImplementedError


class Listener(MonitorReader):
    def __init__(self, desktop):
        self.onsets = []
        self.samples = 0
        self.first_data = None
        self._last_loud = None
        self._heard = threading.Condition()
        super().__init__(desktop, "e2e-ear", CHUNK_BYTES)

    def _take(self, samples, now):
        with self._heard:
            if self.first_data is None:
                self.first_data = now
            loud = max(samples, default=0) >= THRESHOLD or min(samples, default=0) <= -THRESHOLD
            for index, value in enumerate(samples if loud else ()):
                position = self.samples + index
                if abs(value) < THRESHOLD:
                    continue
                if self._last_loud is None or position - self._last_loud > GAP_SECONDS * RATE:
                    # The sample arrived with the chunk; the later ones of the chunk
                    # were played after it.
                    self.onsets.append(now - (len(samples) - index) / RATE)
                    self._heard.notify_all()
                self._last_loud = position
            self.samples += len(samples)

    def wait_ready(self, timeout=10.0):
        """Waits until the monitor delivers sound (silence included)."""
        deadline = time.monotonic() + timeout
        with self._heard:
            while self.first_data is None:
                if not self._heard.wait(0.02) and time.monotonic() > deadline:
                    raise TimeoutError("the sink's monitor delivers nothing")

    def beeps_since(self, moment):
        with self._heard:
            return [t for t in self.onsets if t >= moment]

    def wait_beep(self, since, timeout):
        """The onset of the first beep heard after since, or None if none came in time."""
        deadline = time.monotonic() + timeout
        with self._heard:
            while True:
                heard = [t for t in self.onsets if t >= since]
                if heard:
                    return heard[0]
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return None
                self._heard.wait(min(remaining, 0.05))
