# SPDX-License-Identifier: GPL-3.0-or-later
"""A private desktop for one scenario: X server, window manager and sound server.

Everything lives under one temporary directory (home, runtime dir, sound server session) and
every process runs in a process group of its own, handed to the reaper, so nothing outlives
the scenario however it ends.
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

from . import reaper

HERE = os.path.dirname(os.path.abspath(__file__))
SCREEN = "1024x768x24"


class SetupError(Exception):
    """The desktop could not be put together (a missing tool, a server that did not start)."""


class NoSoundServer(SetupError):
    """The sound server of the scenario cannot run on this machine (its session script says why)."""


def wait_until(condition, timeout, interval=0.01, what="condition"):
    """Polls condition() until it gives a true value, which is returned; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimeoutError(f"timed out after {timeout:.1f} s waiting for {what}")
        time.sleep(interval)


class Desktop:
    # A scenario may ask for another screen before start().
    screen = SCREEN

    def __init__(self, pulse_script, log_dir):
        self.pulse_script = pulse_script
        self.log_dir = log_dir
        self.children = []
        self.root = tempfile.mkdtemp(prefix="ubrin-e2e-")
        self.reaper = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "reaper.py")],
            stdin=subprocess.PIPE, text=True, start_new_session=True)
        self._tell_reaper("tree", self.root)
        self.home = self._private_dir("home")
        self.runtime = self._private_dir("runtime")
        self.env = self._base_env()
        self.display = None
        # The display server (Xvfb, or the compositor that runs Xwayland), once started.
        self.xvfb = None
        # The socket our Xvfb made, as (display number, inode): it takes no lock.
        self.x_socket = None
        self.pulse = {}

    # --- set-up -----------------------------------------------------------------------------

    def start(self):
        self._start_x()
        self._start_window_manager()
        self._start_pulse()
        return self

    def _private_dir(self, name):
        path = os.path.join(self.root, name)
        os.mkdir(path, 0o700)
        return path

    def _base_env(self):
        # The mark of a run whose leftovers are checked on a shared machine (tools/leftovers.sh)
        # stays on every process of the desktop.
        keep = ("PATH", "LANG", "TZ", "UBRIN_LEFTOVERS_MARK")
        env = {k: v for k, v in os.environ.items() if k in keep}
        env.update({
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "TMPDIR": self.root,
            "LANG": env.get("LANG", "C.UTF-8"),
            "QT_QPA_PLATFORM": "xcb",
            # No session bus: nothing of the user's desktop is reached.
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.root, "no-bus"),
        })
        return env

    def _tell_reaper(self, kind, value):
        self.reaper.stdin.write(f"{kind} {value}\n")
        self.reaper.stdin.flush()

    def spawn(self, args, name, cwd=None, env=None, stdout=None, **kwargs):
        """Starts a process in a group of its own; its stderr (and stdout) go to name.log."""
        log = open(os.path.join(self.log_dir, name + ".log"), "ab")
        try:
            process = subprocess.Popen(
                args, cwd=cwd or self.root, env=env or self.env, stdin=subprocess.DEVNULL,
                stdout=stdout if stdout is not None else log, stderr=log,
                start_new_session=True, **kwargs)
        except OSError as error:
            raise SetupError(f"cannot start {args[0]}: {error}") from error
        finally:
            log.close()
        self._tell_reaper("group", process.pid)
        self.children.append(process)
        return process

    def _start_x(self):
        if not shutil.which("Xvfb"):
            raise SetupError("Xvfb is not installed")
        read_end, write_end = os.pipe()
        try:
            self.xvfb = self.spawn(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen,
                 "-nolisten", "tcp", "-noreset"], "xvfb", pass_fds=(write_end,))
            self._tell_reaper("server", self.xvfb.pid)
        finally:
            os.close(write_end)
        try:
            number = b""
            deadline = time.monotonic() + 10
            while not number.endswith(b"\n"):
                if not select.select([read_end], [], [], max(0, deadline - time.monotonic()))[0]:
                    raise SetupError("Xvfb did not report its display within 10 s")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise SetupError("Xvfb ended before reporting its display")
                number += chunk
        finally:
            os.close(read_end)
        number = number.decode().strip()
        self.display = ":" + number
        self.env["DISPLAY"] = self.display
        # Started with -displayfd, Xvfb takes no lock: its socket is noted here, so that it is
        # removed if Xvfb dies without removing it (a scenario taking the display away).
        inode = reaper.x_socket_inode(number)
        if inode is not None:
            self.x_socket = (number, inode)
            self._tell_reaper("xsocket", f"{number} {inode}")

    def _start_window_manager(self):
        if not shutil.which("openbox"):
            raise SetupError("openbox is not installed")
        self.spawn(["openbox", "--sm-disable"], "openbox")

        def managed():
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                 capture_output=True, text=True, timeout=5).stdout
            return "window id" in out
        try:
            wait_until(managed, 10, 0.05, "the window manager")
        except TimeoutError as error:
            raise SetupError(str(error)) from error

    def _start_pulse(self):
        if not os.path.exists(self.pulse_script):
            raise SetupError(f"{self.pulse_script} is missing")
        # The session's directory goes under our TMPDIR, so it is removed with the rest.
        result = subprocess.run([self.pulse_script, "start"], env=self.env, capture_output=True,
                                text=True, timeout=30, start_new_session=True)
        if result.returncode != 0:
            raise NoSoundServer(result.stderr.strip() or f"{self.pulse_script} start failed")
        for line in result.stdout.splitlines():
            if line.startswith("export "):
                key, _, value = line[len("export "):].partition("=")
                self.pulse[key] = value.strip("'")
        self._tell_reaper("pulse", f"{self.pulse_script} {self.pulse['SOUND_SESSION_DIR']}")
        # What a client needs (server, cookie, client config); the rest describes the session.
        self.env.update({k: v for k, v in self.pulse.items() if not k.startswith("SOUND_SESSION_")})

    @property
    def monitor_source(self):
        return self.pulse["SOUND_SESSION_MONITOR"]

    # --- tear-down --------------------------------------------------------------------------

    def close(self):
        """Ends every process of the scenario and removes the temporary directory."""
        members = {process.pid for process in self.children}
        for process in self.children:
            members.update(reaper.live_members(process.pid))
        displays = reaper.x_displays_of(members)
        # The display server first and alone: a compositor then stops its Xwayland and removes
        # its locks and sockets, which it cannot do once its X server has died under it.
        if self.xvfb is not None and self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
        for process in reversed(self.children):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, 15)
                except OSError:
                    pass
        for process in reversed(self.children):
            try:
                process.wait(timeout=2)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(process.pid, 9)
                except OSError:
                    pass
                process.wait()
        reaper.remove_x_leftovers(displays)
        if self.x_socket is not None:
            reaper.remove_own_x_socket(*self.x_socket)
        self.reaper.stdin.close()
        self.reaper.wait(timeout=30)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


class WaylandDesktop(Desktop):
    """A headless Wayland compositor (weston) with XWayland instead of Xvfb and openbox.

    The program is started as on a Wayland desktop: WAYLAND_DISPLAY and DISPLAY set, no
    QT_QPA_PLATFORM. Weston's window manager sets no _NET_WM_STATE_ABOVE, and XTest keys do not
    reach XWayland windows here: keys go to a window with xdotool key --window.
    """

    SOCKET = "wayland-ubrin"

    def _start_x(self):
        if not shutil.which("weston") or not shutil.which("Xwayland"):
            raise SetupError("weston and Xwayland are not installed")
        log = os.path.join(self.log_dir, "weston.log")
        if os.path.exists(log):
            os.remove(log)
        self.xvfb = self.spawn(["weston", "--backend=headless-backend.so", "--xwayland",
                                f"--socket={self.SOCKET}", f"--log={log}"], "weston-out")
        self._tell_reaper("server", self.xvfb.pid)
        deadline = time.monotonic() + 15
        number = None
        while number is None:
            if time.monotonic() > deadline:
                raise SetupError("weston started no XWayland display within 15 s")
            if self.xvfb.poll() is not None:
                raise SetupError(f"weston ended with status {self.xvfb.returncode}")
            try:
                with open(log, encoding="utf-8", errors="replace") as text:
                    for line in text:
                        if "xserver listening on display" in line:
                            number = line.rsplit(":", 1)[1].strip()
            except OSError:
                pass
            time.sleep(0.05)
        self.display = ":" + number
        self.env["DISPLAY"] = self.display
        self.env["WAYLAND_DISPLAY"] = self.SOCKET
        self.env.pop("QT_QPA_PLATFORM", None)

        # Weston starts XWayland at the first X client: this one waits for it to answer.
        def answers():
            return subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                  capture_output=True, timeout=5).returncode == 0
        try:
            wait_until(answers, 15, 0.1, "XWayland")
        except TimeoutError as error:
            raise SetupError(str(error)) from error

    def _start_window_manager(self):
        pass  # weston's own
