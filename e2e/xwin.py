# SPDX-License-Identifier: GPL-3.0-or-later
"""What a person does and sees on the X display: xdotool for the keyboard and the mouse,
xwininfo and xprop for the windows, ImageMagick's import for the pixels and screenshots."""

import re
import subprocess
import time
from dataclasses import dataclass


@dataclass
class Geometry:
    """The window's own area (without the window manager's frame), in screen pixels."""
    x: int
    y: int
    width: int
    height: int


class Display:
    def __init__(self, env):
        self.env = env

    def _run(self, args, timeout=10, check=True):
        result = subprocess.run(args, env=self.env, capture_output=True, timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError(f"{' '.join(args)} failed: {result.stderr.decode(errors='replace')}")
        return result

    # --- windows ----------------------------------------------------------------------------

    def windows_of(self, pid):
        """The visible top-level windows of a process, by id, menus and tooltips left out."""
        result = self._run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], check=False)
        return [int(w) for w in result.stdout.split() if not self._is_popup(int(w))]

    def _is_popup(self, window):
        # Menus and tooltips bypass the window manager; windows a person moves do not.
        result = self._run(["xwininfo", "-id", str(window)], check=False)
        return b"Override Redirect State: yes" in result.stdout

    def title(self, window):
        """The window's title exactly, blanks included."""
        out = self._run(["xprop", "-id", str(window), "-notype", "_NET_WM_NAME"],
                        check=False).stdout.decode("utf-8", errors="replace")
        match = re.search(r'= "((?:[^"\\]|\\.)*)"', out)
        if not match:
            return None
        return re.sub(r"\\(.)", r"\1", match.group(1))

    def prop(self, window, name):
        """The value part of an xprop line, or None when the property is not set."""
        out = self._run(["xprop", "-id", str(window), name], check=False).stdout.decode(
            "utf-8", errors="replace")
        # "NAME(TYPE) = value", or "NAME(TYPE): value" for a window id.
        match = re.match(r"[^(]*\([^)]*\)\s*[=:]\s*(.*)", out, re.S)
        return match.group(1).strip() if match else None

    def numbers(self, window, name):
        """An integer list property (hexadecimal or decimal), or None when not set."""
        value = self.prop(window, name)
        return None if value is None else [int(v, 0) for v in re.findall(r"0x[0-9a-f]+|\d+", value)]

    def icon_pixels(self, window):
        """The ARGB values of the window's first icon, or None when it has no icon."""
        out = self._run(["xprop", "-id", str(window), "-f", "_NET_WM_ICON", "32c", "=$0+",
                         "_NET_WM_ICON"], check=False).stdout.decode()
        if "=" not in out:
            return None
        values = [int(v) for v in re.findall(r"\d+", out.split("=", 1)[1])]
        if len(values) < 2:
            return None
        width, height = values[:2]
        return values[2:2 + width * height]

    def frame_rect(self, window):
        """The window with the window manager's frame: x, y, width, height."""
        g = self.geometry(window)
        left, right, top, bottom = self.frame_extents(window)
        return g.x - left, g.y - top, g.width + left + right, g.height + top + bottom

    def transient_for(self, window):
        value = self.prop(window, "WM_TRANSIENT_FOR")
        match = re.search(r"0x[0-9a-f]+", value or "")
        return int(match.group(0), 16) if match else None

    def net_wm_state(self, window):
        value = self.prop(window, "_NET_WM_STATE")
        return [] if not value else [atom.strip() for atom in value.split(",")]

    def viewable(self, window):
        out = self._run(["xwininfo", "-id", str(window)], check=False).stdout
        return b"Map State: IsViewable" in out

    def stacking(self):
        """Managed windows, bottom first."""
        out = self._run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"]).stdout.decode()
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]

    def frame_extents(self, window):
        """The window manager's frame around the window: left, right, top, bottom."""
        return self.numbers(window, "_NET_FRAME_EXTENTS") or [0, 0, 0, 0]

    def screen_size(self):
        out = self._run(["xwininfo", "-root"]).stdout.decode()
        return (int(re.search(r"Width:\s+(\d+)", out).group(1)),
                int(re.search(r"Height:\s+(\d+)", out).group(1)))

    def minimise(self, window):
        """Asks the window manager to minimise the window, as its title bar button does."""
        self._run(["xdotool", "windowminimize", str(window)], check=False)

    def geometry(self, window):
        out = self._run(["xwininfo", "-id", str(window)]).stdout.decode()

        def field(name):
            return int(re.search(name + r":\s+(-?\d+)", out).group(1))
        return Geometry(field("Absolute upper-left X"), field("Absolute upper-left Y"),
                        field("Width"), field("Height"))

    def active_window(self):
        result = self._run(["xdotool", "getactivewindow"], check=False)
        return int(result.stdout) if result.returncode == 0 and result.stdout.strip() else None

    def activate(self, window, timeout=5.0):
        """Gives the window the keyboard, as a click on its title bar would."""
        self._run(["xdotool", "windowactivate", "--sync", str(window)], timeout=timeout,
                  check=False)
        deadline = time.monotonic() + timeout
        while self.active_window() != window:
            if time.monotonic() > deadline:
                raise TimeoutError(f"window {window} did not become active")
            time.sleep(0.02)

    # --- input ------------------------------------------------------------------------------

    def key(self, *keys):
        """Presses and releases keys on whatever window holds the keyboard."""
        self._run(["xdotool", "key", *keys])

    def key_to(self, window, *keys, closes=False):
        """Sends keys to one window (XSendEvent), for servers that XTest keys do not reach.
        closes: the last key closes the window, so its release may find the window gone."""
        self._run(["xdotool", "key", "--window", str(window), *keys], check=not closes)

    def type_text(self, text):
        self._run(["xdotool", "type", "--delay", "30", text], timeout=30)

    def move_mouse(self, x, y):
        # --sync waits for a motion, which never comes when the pointer is there already.
        where = self._run(["xdotool", "getmouselocation"]).stdout.decode()
        if f"x:{x} y:{y} " in where:
            return
        self._run(["xdotool", "mousemove", "--sync", str(x), str(y)])

    def mouse_down(self, button=1):
        self._run(["xdotool", "mousedown", str(button)])

    def mouse_up(self, button=1):
        self._run(["xdotool", "mouseup", str(button)])

    def click_at(self, x, y, button=1):
        self.move_mouse(x, y)
        self.mouse_down(button)
        self.mouse_up(button)

    # --- pixels -----------------------------------------------------------------------------

    def screenshot(self, path, window=None, frame=False):
        """Saves what is on the screen (or on one window, with its frame if asked) as PNG."""
        args = ["import", "-window", str(window) if window else "root"]
        if frame:
            args.append("-frame")
        # No time stamps: the same picture gives the same file.
        args += ["-define", "png:exclude-chunks=date,time"]
        self._run(args + [path], timeout=20)
        return path

    def pixels(self, window):
        """The window's pixels as an Image (a PPM read through import)."""
        data = self._run(["import", "-window", str(window), "-depth", "8", "ppm:-"],
                         timeout=20).stdout
        return Image.from_ppm(data)


@dataclass
class Image:
    width: int
    height: int
    rgb: bytes

    @staticmethod
    def from_ppm(data):
        # P6, then width, height and maxval separated by white space, then one byte of white
        # space before the samples.
        fields = []
        pos = 2
        while len(fields) < 3:
            while data[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while not data[pos:pos + 1].isspace():
                pos += 1
            fields.append(int(data[start:pos]))
        width, height, maxval = fields
        if data[:2] != b"P6" or maxval != 255:
            raise ValueError("not an 8-bit binary PPM")
        return Image(width, height, data[pos + 1:pos + 1 + width * height * 3])

    def luminance(self, x, y):
        i = (y * self.width + x) * 3
        r, g, b = self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]
        return (r * 299 + g * 587 + b * 114) // 1000

    def count_dark(self, left, top, width, height, below=90):
        """How many pixels of the rectangle are darker than below: the ink of black text."""
        return sum(1 for y in range(top, top + height) for x in range(left, left + width)
                   if self.luminance(x, y) < below)
