# SPDX-License-Identifier: GPL-3.0-or-later
"""A screen reader on the scenario's desktop: a private session bus, the accessibility bus, Orca
and its speech. What Orca says is read back from its debug log, where every utterance is logged
as it is sent to the speech server; the speech itself goes through speech-dispatcher and
espeak-ng to the scenario's sound server, so it can be heard on the sink's monitor too."""

import datetime
import json
import os
import re
import select
import shutil
import subprocess
import time

from .desktop import SetupError, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
PROBE = os.path.join(HERE, "atspi_probe.py")
# pyatspi belongs to the system's Python, whatever Python runs the scenarios.
SYSTEM_PYTHON = "/usr/bin/python3"
ORCA = "/usr/bin/orca"
SPEECH_SINK = "ubrin_speech"
NEEDED = ("dbus-daemon", ORCA, "/usr/libexec/at-spi-bus-launcher")
# Orca's own launcher, told that no other Orca runs and not renaming its process (it refuses to
# start beside any Orca of the same user, which a scenario run in parallel with another, or a
# user's own Orca, would be), its debug log unbuffered, its echo of typed keys off. Orca
# itself is unchanged.
ORCA_LAUNCH = f"""
import functools, runpy, sys
launcher = runpy.run_path({ORCA!r}, run_name="orca_launcher")
launcher["main"].__globals__["otherOrcas"] = lambda: []
launcher["main"].__globals__["setProcessName"] = lambda name: None
# The debug log line by line, so that what was said can be read at once.
launcher["main"].__globals__["open"] = functools.partial(open, buffering=1)
# No echo of typed keys: what is heard and logged is what the program causes.
from orca import settings
settings.enableKeyEcho = False
sys.argv = ["orca", "--debug-file", sys.argv[1]]
sys.exit(launcher["main"]())
"""
# "10:39:05.351895 - SPEECH OUTPUT: 'Start push button.'{'established': False}"; a key's echo
# has a blank before its voice: "... SPEECH OUTPUT: 'a ' {'established': False}". A text may run
# over several lines.
SPOKEN = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*?)'( ?)"
                    r"(?:\{'established'[^\n]*\}|None)?$", re.M | re.S)


class MissingTool(SetupError):
    """A tool the scenario needs is not installed (make deps installs them): a skip."""


class Utterance:
    def __init__(self, when, text, key_echo=False):
        self.when = when  # time.monotonic() of the moment Orca sent it to speech
        self.text = text
        self.key_echo = key_echo

    def __repr__(self):
        return f"{self.text!r}"


class ScreenReader:
    """Orca on a session bus of the desktop's own; the desktop's env gets the bus, so that the
    program started afterwards finds the screen reader."""

    def __init__(self, desktop, app_name="ubrin-test", speech_on_own_sink=True):
        """speech_on_own_sink: the speech goes to a null sink of its own, so that the ear on the
        desktop's sink hears the beep alone; without it the two are heard together."""
        missing = [tool for tool in NEEDED if not shutil.which(tool)]
        if not os.path.exists(SYSTEM_PYTHON) or subprocess.run(
                [SYSTEM_PYTHON, "-c", "import pyatspi"], capture_output=True).returncode != 0:
            missing.append("python3-pyatspi")
        if missing:
            raise MissingTool("the screen reader's tools are missing: " + ", ".join(missing))
        self.desktop = desktop
        self.app_name = app_name
        self.env = desktop.env
        self.log = os.path.join(desktop.log_dir, "orca-debug.out")
        self._start_session_bus()
        # Started here rather than by bus activation, so that they stay in our process groups.
        desktop.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], "at-spi")
        if shutil.which("speech-dispatcher"):
            speechd = os.path.join(self.env["XDG_RUNTIME_DIR"], "speech-dispatcher")
            os.makedirs(speechd, exist_ok=True)
            socket = os.path.join(speechd, "speechd.sock")
            speech_env = dict(self.env)
            if speech_on_own_sink:
                subprocess.run(["pactl", "load-module", "module-null-sink",
                                f"sink_name={SPEECH_SINK}"], env=self.env, capture_output=True,
                               timeout=10)
                speech_env["PULSE_SINK"] = SPEECH_SINK
            desktop.spawn(["speech-dispatcher", "--run-single", "--timeout", "0",
                           "--communication-method", "unix_socket", "--socket-path", socket],
                          "speech-dispatcher", env=speech_env)
            # Orca would start one of its own, out of our process groups, if it found none.
            try:
                wait_until(lambda: os.path.exists(socket), 10, 0.05, "speech-dispatcher")
            except TimeoutError as error:
                raise SetupError(str(error)) from error
        # The wall clock of Orca's log, read against the monotonic clock of the scenario.
        self._wall_minus_mono = time.time() - time.monotonic()
        desktop.spawn([SYSTEM_PYTHON, "-c", ORCA_LAUNCH, self.log], "orca")
        try:
            self.wait_said(lambda text: "Screen reader on" in text or "Lecteur d" in text, 20,
                           since=0, what="Orca to start")
            # A program started before this reads accessibility as off and never joins the bus.
            wait_until(self._accessibility_on, 10, 0.1, "accessibility to be on")
        except TimeoutError as error:
            raise SetupError(str(error)) from error

    def _accessibility_on(self):
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.freedesktop.DBus.Properties.Get", "string:org.a11y.Status",
             "string:IsEnabled"], env=self.env, capture_output=True, text=True, timeout=10)
        return result.returncode == 0 and "boolean true" in result.stdout

    def _start_session_bus(self):
        read_end, write_end = os.pipe()
        path = os.path.join(self.desktop.root, "session-bus")
        try:
            self.desktop.spawn(["dbus-daemon", "--session", "--nofork", f"--address=unix:path={path}",
                                f"--print-address={write_end}"], "session-bus",
                               pass_fds=(write_end,))
        finally:
            os.close(write_end)
        try:
            if not select.select([read_end], [], [], 10)[0]:
                raise SetupError("the session bus did not start within 10 s")
            address = os.read(read_end, 4096).decode().strip()
        finally:
            os.close(read_end)
        if not address:
            raise SetupError("the session bus gave no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    # --- what Orca said ---------------------------------------------------------------------

    def said(self, since=None):
        """Every utterance since the monotonic moment since (all of them without it)."""
        try:
            with open(self.log, encoding="utf-8", errors="replace") as log:
                content = log.read()
        except OSError:
            return []
        today = datetime.date.today()
        result = []
        for found in SPOKEN.finditer(content):
            hours, minutes, seconds, text, blank = found.groups()
            wall = datetime.datetime.combine(today, datetime.time()).timestamp() + \
                int(hours) * 3600 + int(minutes) * 60 + float(seconds)
            when = wall - self._wall_minus_mono
            if since is None or when >= since:
                result.append(Utterance(when, text, key_echo=blank == " "))
        return result

    def program_said(self, since=None):
        """What Orca said, less its echo of the keys typed (one key name and a blank)."""
        return [u for u in self.said(since) if not u.key_echo]

    def wait_said(self, matches, timeout, since=None, what="Orca to say it"):
        """The first utterance (key echoes aside) since since for which matches(text) is
        true."""
        def found():
            return next((u for u in self.program_said(since) if matches(u.text)), None)
        return wait_until(found, timeout, 0.05, what)

    # --- the accessibility tree -------------------------------------------------------------

    def probe(self, *args):
        result = subprocess.run([SYSTEM_PYTHON, PROBE, self.app_name, *args], env=self.env,
                                capture_output=True, timeout=30)
        if result.returncode != 0:
            raise AssertionError(f"atspi_probe {' '.join(args)}: "
                                 + result.stderr.decode(errors="replace").strip())
        return json.loads(result.stdout.decode("utf-8"))

    def windows(self):
        return self.probe("windows")

    def focus(self):
        return self.probe("focus")

    def tree(self, title):
        return self.probe("tree", title)

    def do(self, title, name, action):
        return self.probe("do", title, name, action)

