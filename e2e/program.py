# SPDX-License-Identifier: GPL-3.0-or-later
"""The real ubrin-test binary, as a person meets it: its windows, its Start button, its files."""

import os
import subprocess
import time

from .desktop import wait_until

TITLE = "Ubrin Test"
TONE_FILE = "tempSound.wav"
RECORDS_FILE = "UbrinDta"
TONE_FILE_SIZE = 6044

# The main window's client area (199 x 120 px) lies below the menu bar; the Start button sits
# at (8, 72) in it, 185 x 41 px.
CLIENT_HEIGHT = 120
BUTTON_LEFT, BUTTON_TOP, BUTTON_WIDTH, BUTTON_HEIGHT = 8, 72, 185, 41
# Inside the button's bevel, where its caption is drawn.
CAPTION_INSET = 4


class Program:
    def __init__(self, desktop, display, binary, workdir, name="ubrin-test"):
        self.desktop = desktop
        self.display = display
        self.workdir = workdir
        self.process = desktop.spawn([binary], name, cwd=workdir)
        self.started = time.monotonic()
        self.main_window = None
        self._start_ink = None

    @property
    def pid(self):
        return self.process.pid

    def path(self, name):
        return os.path.join(self.workdir, name)

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout):
        """The exit status, or None if still running after timeout."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    # --- windows ----------------------------------------------------------------------------

    def windows(self):
        return self.display.windows_of(self.pid)

    def wait_main_window(self, timeout=15.0):
        def mapped():
            if not self.running():
                raise AssertionError(f"the program ended with status {self.process.returncode}"
                                     " before showing its window")
            shown = self.windows()
            return shown[0] if len(shown) == 1 else None
        self.main_window = wait_until(mapped, timeout, 0.02, "the main window")
        return self.main_window

    def other_windows(self):
        return [w for w in self.windows() if w != self.main_window]

    def wait_other_window(self, timeout, title=None):
        """The first window besides the main one to show (with that title, if given)."""
        seen = set()

        def shown():
            for window in self.other_windows():
                name = self.display.title(window)
                seen.add(name)
                if title is None or name == title:
                    return window
            return None
        try:
            return wait_until(shown, timeout, 0.01, "a second window")
        except TimeoutError:
            if title is None or not seen:
                raise
            raise AssertionError(f"no window titled {title!r}; saw {sorted(seen)!r}") from None

    def wait_gone(self, window, timeout):
        wait_until(lambda: window not in self.windows(), timeout, 0.01, "the window to close")

    def activate(self):
        self.display.activate(self.main_window)

    # --- the Start button -------------------------------------------------------------------

    def client_origin(self):
        g = self.display.geometry(self.main_window)
        return g.x, g.y + g.height - CLIENT_HEIGHT

    def start_button_centre(self):
        x, y = self.client_origin()
        return x + BUTTON_LEFT + BUTTON_WIDTH // 2, y + BUTTON_TOP + BUTTON_HEIGHT // 2

    def start_button_ink(self):
        """Dark pixels of the Start button's caption: none when the button is greyed out."""
        image = self.display.pixels(self.main_window)
        top = image.height - CLIENT_HEIGHT + BUTTON_TOP + CAPTION_INSET
        return image.count_dark(BUTTON_LEFT + CAPTION_INSET, top,
                                BUTTON_WIDTH - 2 * CAPTION_INSET,
                                BUTTON_HEIGHT - 2 * CAPTION_INSET)

    def learn_start_caption(self):
        """Notes how "Start" looks on an enabled button, to tell the button's states apart."""
        def painted():
            # The window may map before its first paint.
            ink = self.start_button_ink()
            return ink if ink >= 10 else None
        self._start_ink = wait_until(painted, 3, 0.02, "the Start button's caption")
        return self._start_ink

    def start_button_state(self):
        """"disabled", "Start" or "Beep = GO !", told apart by the amount of caption ink."""
        ink = self.start_button_ink()
        if ink < 0.2 * self._start_ink:
            return "disabled"
        if ink > 1.5 * self._start_ink:
            return "Beep = GO !"
        return "Start"

    def wait_start_state(self, state, timeout):
        wait_until(lambda: self.start_button_state() == state, timeout, 0.01,
                   f"the Start button to show {state!r}")
        return time.monotonic()


def read_records(decoder, path):
    """The records file's lines, unscrambled, as text."""
    result = subprocess.run([decoder, path], capture_output=True, timeout=10)
    if result.returncode != 0:
        raise AssertionError(f"cannot read {path}: {result.stderr.decode(errors='replace')}")
    return result.stdout.decode("utf-8").split("\r\n")


def add_program_options(parser):
    """The options of every driver of the program: the program, the records file's decoder, the
    script that starts a private sound server, and the folder for logs and screenshots."""
    parser.add_argument("--binary", required=True)
    parser.add_argument("--decoder", required=True)
    parser.add_argument("--sound-session", required=True)
    parser.add_argument("--out", required=True)
