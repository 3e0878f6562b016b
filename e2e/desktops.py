# SPDX-License-Identifier: GPL-3.0-or-later
"""The desktops most people run, for the scenarios that depend on the window manager: GNOME's
mutter and KDE's kwin, on Xvfb (X11 sessions) and headless with XWayland (Wayland sessions).

Each window manager gets a D-Bus session bus of its own (both refuse to run without one); the
program keeps the scenario's "no bus". A window manager that is not installed or cannot start
on this machine raises DesktopUnavailable: the scenario is skipped with that reason, or fails
when UBRIN_REQUIRE_DESKTOPS is set.
"""

import glob
import os
import shutil
import subprocess
import time

from .desktop import Desktop, SetupError, WaylandDesktop, wait_until


class DesktopUnavailable(SetupError):
    """The desktop cannot run on this machine (not installed, refused by the system)."""


def _tail(path, lines=6):
    try:
        with open(path, encoding="utf-8", errors="replace") as text:
            kept = [line.rstrip() for line in text if line.strip()]
    except OSError:
        return ""
    return " | ".join(kept[-lines:])


def _carries_file_capability(program):
    """Whether the program found on PATH carries a file capability (kwin_wayland does)."""
    path = shutil.which(program) or program
    try:
        return bool(os.getxattr(path, "security.capability"))
    except OSError:
        return False


class CapabilityRefused(DesktopUnavailable):
    """The system refuses to run a binary that carries a file capability (as containers
    without that capability do): a skip even where desktops are required."""


class _SessionBus:
    """A private D-Bus session bus for the window manager, in the scenario's tree."""

    def start_bus(self):
        if not shutil.which("dbus-daemon"):
            raise DesktopUnavailable("dbus-daemon is not installed")
        socket = os.path.join(self.root, "wm-bus")
        self.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                    f"--address=unix:path={socket}"], "wm-bus")
        try:
            wait_until(lambda: os.path.exists(socket), 10, 0.02, "the window manager's bus")
        except TimeoutError as error:
            raise DesktopUnavailable(str(error)) from error
        env = dict(self.env)
        env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={socket}"
        return env

    def wait_managed(self, process, name, timeout=20):
        def managed():
            if process.poll() is not None:
                raise DesktopUnavailable(
                    f"{name} ended with status {process.returncode}: "
                    f"{_tail(os.path.join(self.log_dir, name + '.log'))}")
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                 capture_output=True, text=True, timeout=5).stdout
            return "window id" in out
        try:
            wait_until(managed, timeout, 0.05, name)
        except TimeoutError as error:
            raise DesktopUnavailable(str(error)) from error


class MutterX11Desktop(_SessionBus, Desktop):
    """GNOME's X11 session: mutter replacing no window manager on Xvfb."""

    def _start_window_manager(self):
        if not shutil.which("mutter"):
            raise DesktopUnavailable("mutter is not installed (Debian package mutter)")
        env = self.start_bus()
        wm = self.spawn(["mutter", "--x11", "--replace", "--sm-disable"], "mutter", env=env)
        self.wait_managed(wm, "mutter")


class KwinX11Desktop(_SessionBus, Desktop):
    """KDE's X11 session: kwin_x11 on Xvfb."""

    def _start_window_manager(self):
        if not shutil.which("kwin_x11"):
            raise DesktopUnavailable("kwin_x11 is not installed (Debian package kwin-x11)")
        env = self.start_bus()
        wm = self.spawn(["kwin_x11", "--replace"], "kwin_x11", env=env)
        self.wait_managed(wm, "kwin_x11")


class _WaylandCompositor(_SessionBus, WaylandDesktop):
    """A headless Wayland compositor that starts XWayland itself and names its display in its
    log; the program starts as on a Wayland desktop (WAYLAND_DISPLAY and DISPLAY set)."""

    NAME = None

    def compositor_command(self):
        raise NotImplementedError

    def display_number(self, log):
        raise NotImplementedError

    def _start_x(self):
        env = self.start_bus()
        log = os.path.join(self.log_dir, self.NAME + ".log")
        command = self.compositor_command()
        try:
            process = self.spawn(command, self.NAME, env=env)
        except SetupError as error:
            # Refused as EPERM to root and as EACCES to a user, depending on the container.
            refused = "Operation not permitted" in str(error) or "Permission denied" in str(error)
            if refused and _carries_file_capability(command[0]):
                raise CapabilityRefused(
                    f"{command[0]} carries a file capability this system refuses to grant: "
                    f"{error}") from error
            raise
        # Stopped alone at the end, before its group, so that it stops its Xwayland itself.
        self.xvfb = process
        self._tell_reaper("server", process.pid)
        deadline = time.monotonic() + 20
        number = None
        while number is None:
            if process.poll() is not None:
                raise DesktopUnavailable(
                    f"{self.NAME} ended with status {process.returncode}: {_tail(log)}")
            if time.monotonic() > deadline:
                raise DesktopUnavailable(f"{self.NAME} started no XWayland display within 20 s")
            number = self.display_number(log)
            time.sleep(0.05)
        self.display = ":" + number
        self.env["DISPLAY"] = self.display
        self.env["WAYLAND_DISPLAY"] = self.SOCKET
        self.env.pop("QT_QPA_PLATFORM", None)
        self.wait_managed(process, self.NAME)


class MutterWaylandDesktop(_WaylandCompositor):
    """GNOME's Wayland session: mutter headless on a virtual monitor, with XWayland."""

    NAME = "mutter"

    def compositor_command(self):
        if not shutil.which("mutter") or not shutil.which("Xwayland"):
            raise DesktopUnavailable("mutter and Xwayland are not installed")
        return ["mutter", "--headless", "--wayland", "--sm-disable", "--virtual-monitor",
                "1024x768", "--wayland-display", self.SOCKET]

    def display_number(self, log):
        try:
            with open(log, encoding="utf-8", errors="replace") as text:
                for line in text:
                    if "Using public X11 display :" in line:
                        number = line.split("display :", 1)[1].split(",")[0].strip()
                        # Its X server admits the clients that hold mutter's cookie.
                        cookies = glob.glob(os.path.join(self.runtime, ".mutter-Xwaylandauth.*"))
                        if cookies:
                            self.env["XAUTHORITY"] = cookies[0]
                            return number
        except OSError:
            pass
        return None


class KwinWaylandDesktop(_WaylandCompositor):
    """KDE's Wayland session: kwin_wayland on a virtual output, with XWayland. Debian gives the
    binary a file capability (CAP_SYS_NICE), which containers may refuse to execute."""

    NAME = "kwin_wayland"

    def compositor_command(self):
        if not shutil.which("kwin_wayland") or not shutil.which("Xwayland"):
            raise DesktopUnavailable("kwin_wayland and Xwayland are not installed "
                                     "(Debian packages kwin-wayland, xwayland)")
        return ["kwin_wayland", "--virtual", "--xwayland", "--no-lockscreen",
                "--socket", self.SOCKET, "--width", "1024", "--height", "768"]

    def display_number(self, log):
        # kwin names no display in its log: the X socket that appeared since it started.
        sockets = sorted(glob.glob("/tmp/.X11-unix/X*"), key=os.path.getmtime)
        for path in reversed(sockets):
            if os.path.getmtime(path) >= self.started_at - 1:
                return path.rsplit("X", 1)[1]
        return None

    def _start_x(self):
        self.started_at = time.time()
        super()._start_x()


# The desktops by the name the runner's --desktop takes.
DESKTOPS = {
    "mutter-x11": MutterX11Desktop,
    "kwin-x11": KwinX11Desktop,
    "mutter-wayland": MutterWaylandDesktop,
    "kwin-wayland": KwinWaylandDesktop,
}
