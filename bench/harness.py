# SPDX-License-Identifier: GPL-3.0-or-later
"""What the benchmark lanes share: the end-to-end harness's private desktop (X server, window
manager, sound server), its display and program helpers, the responder, and the timing lines
that the benchmark build of the program prints.

The desktop comes from the e2e package: one set-up for both."""

import os
import subprocess
import threading
import time

from e2e.desktop import Desktop, SetupError, wait_until  # noqa: F401
from e2e.program import RECORDS_FILE, Program, read_records  # noqa: F401
from e2e.xwin import Display  # noqa: F401


def parse_line(line):
    """"kind a=1 b=2" as ("kind", {"a": 1, "b": 2}); None for any other line."""
    words = line.split()
    if not words or "=" in words[0]:
        return None
    fields = {}
    for word in words[1:]:
        key, sep, value = word.partition("=")
        if not sep:
            return None
        try:
            fields[key] = int(value)
        except ValueError:
            try:
                fields[key] = float(value)
            except ValueError:
                fields[key] = value
    return words[0], fields


class Events:
    """Timing lines as they come, by kind; each wait takes the next one not yet taken."""

    def __init__(self, kinds):
        self._kinds = set(kinds)
        self._seen = {kind: [] for kind in kinds}
        self._taken = {kind: 0 for kind in kinds}
        self._changed = threading.Condition()

    def add_line(self, line):
        parsed = parse_line(line)
        if parsed and parsed[0] in self._kinds:
            with self._changed:
                self._seen[parsed[0]].append(parsed[1])
                self._changed.notify_all()

    def next(self, kind, timeout):
        """The next line of that kind, or None if none comes within timeout seconds."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while self._taken[kind] >= len(self._seen[kind]):
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return None
                self._changed.wait(remaining)
            event = self._seen[kind][self._taken[kind]]
            self._taken[kind] += 1
            return event

    def skip_pending(self, kind):
        with self._changed:
            self._taken[kind] = len(self._seen[kind])

    def all(self, kind):
        with self._changed:
            return list(self._seen[kind])


class LogFollower:
    """Reads the timing lines that a process writes to its log file, as they come."""

    def __init__(self, path, kinds):
        self.events = Events(kinds)
        self._path = path
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._follow, daemon=True)
        self._thread.start()

    def _follow(self):
        while not os.path.exists(self._path):
            if self._stop.wait(0.005):
                return
        with open(self._path, "r", errors="replace") as log:
            pending = ""
            while True:
                chunk = log.read()
                if chunk:
                    pending += chunk
                    *lines, pending = pending.split("\n")
                    for line in lines:
                        self.events.add_line(line)
                elif self._stop.wait(0.002):
                    return

    def close(self):
        self._stop.set()
        self._thread.join()


class Responder:
    """The robot (ubrin-bench-responder) on a desktop: hears tones, presses keys."""

    KINDS = ("priority", "ready", "onset", "press", "key", "tone")

    def __init__(self, desktop, binary, name="responder"):
        self.events = Events(self.KINDS)
        # Under PipeWire the monitor is dated by PipeWire's own clock, not by its pulse layer.
        clock = (["--pipewire-clock"] if desktop.pulse.get("SOUND_SESSION_KIND") == "pipewire"
                 else [])
        read_end, write_end = os.pipe()
        try:
            self._process = desktop.spawn(
                [binary, *clock, desktop.monitor_source, str(read_end)], name,
                stdout=subprocess.PIPE, pass_fds=(read_end,))
        finally:
            os.close(read_end)
        self._commands = os.fdopen(write_end, "w", buffering=1)
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()
        priority = self.events.next("priority", 10)
        self.realtime = bool(priority and priority["realtime"])
        if self.events.next("ready", 10) is None:
            raise SetupError("the responder hears nothing on the monitor")

    def _read(self):
        for raw in self._process.stdout:
            self.events.add_line(raw.decode(errors="replace"))

    def _send(self, command):
        self._commands.write(command + "\n")
        self._commands.flush()

    def arm(self, delay_ms):
        self._send(f"arm {delay_ms}")

    def disarm(self):
        self._send("disarm")

    def key(self):
        """Presses now; when the press was handed to XTest and when it left (before_us,
        sent_us), in microseconds."""
        self._send("key")
        sent = self.events.next("key", 5)
        if sent is None:
            raise RuntimeError("the responder did not press")
        return sent

    def close(self):
        try:
            self._send("quit")
        except OSError:
            pass
        self._commands.close()
