#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs end-to-end scenarios of the real ubrin-test binary, each on a desktop of its own.

    run_e2e.py --binary BIN --decoder DEC --sound-session SCRIPT --out DIR [--docs DIR]
               SCENARIO... | all

Screenshots go to DIR/screenshots (the windows' pictures for the documentation to --docs, or to
DIR/screenshots/docs), the logs of every process to DIR/logs/SCENARIO. SCRIPT is the sound
server's session script (tools/pulse-session.sh or tools/pipewire-session.sh); when its server
cannot start, the scenarios are skipped with its reason and the exit status is 77 (they fail
when UBRIN_REQUIRE_SOUND_SERVERS is set).
"""

import argparse
import glob
import os
import shutil
import signal
import sys
import time
import traceback

from .desktop import Desktop, NoSoundServer, SetupError, WaylandDesktop
from .desktop_scenarios import SCENARIOS as DESKTOP_SCENARIOS
from .desktops import DESKTOPS, CapabilityRefused, DesktopUnavailable
from .monitor import Listener
from .screen_reader import MissingTool
from .program import Program, add_program_options
from .accessibility_scenario import SCENARIOS as ACCESSIBILITY_SCENARIOS
from .close_scenario import SCENARIOS as CLOSE_SCENARIOS
from .history_scenario import SCENARIOS as HISTORY_SCENARIOS
from .package_scenario import SCENARIOS as PACKAGE_SCENARIOS
from .records_failure_scenario import SCENARIOS as RECORDS_FAILURE_SCENARIOS
from .scenarios import SCENARIOS as BASIC_SCENARIOS
from .small_screen_scenario import SCENARIOS as SMALL_SCREEN_SCENARIOS, SCREENS
from .scenarios import WAYLAND_SCENARIOS
from .xwin import Display

SCENARIOS = {
    **BASIC_SCENARIOS,
    **HISTORY_SCENARIOS,
    **RECORDS_FAILURE_SCENARIOS,
    **SMALL_SCREEN_SCENARIOS,
    **PACKAGE_SCENARIOS,
    **DESKTOP_SCENARIOS,
    **CLOSE_SCENARIOS,
    **ACCESSIBILITY_SCENARIOS,
}
SKIPPED = 77
# Each scenario's own limit, well inside CTest's time-out, so that the clean-up always runs.
SCENARIO_BUDGET = 60
# Those that wait for more than one beep.
LONG_SCENARIO_BUDGET = {"statistics": 100, "accessibility": 100}


class Context:
    """What a scenario works with: its desktop, the display, the program and where to save."""

    def __init__(self, name, args, desktop):
        self.name = name
        self.args = args
        self.desktop = desktop
        self.display = Display(desktop.env)
        self.decoder = args.decoder
        self.workdir = os.path.join(desktop.root, "work")
        os.mkdir(self.workdir)
        self.shots = []
        self.notes = []
        self.faults = []

    def launch(self, name="ubrin-test"):
        return Program(self.desktop, self.display, self.args.binary, self.workdir, name)

    def listen(self):
        ear = Listener(self.desktop)
        ear.wait_ready()
        return ear

    def screenshot(self, moment):
        path = os.path.join(self.args.out, "screenshots", f"{self.name}-{moment}.png")
        self.shots.append(self.display.screenshot(path))

    def docs_shot(self, name, window):
        path = os.path.join(self.args.docs, name + ".png")
        self.shots.append(self.display.screenshot(path, window=window, frame=True))

    def expect(self, condition, fault):
        """A check that lets the scenario go on, so that one run shows every fault."""
        if not condition:
            self.faults.append(fault)
            print(f"  {self.name}: FAULT: {fault}", flush=True)

    def note(self, text):
        self.notes.append(text)
        print(f"  {self.name}: {text}", flush=True)


class ScenarioTimeout(Exception):
    pass


def on_alarm(signum, frame):
    raise ScenarioTimeout("scenario not done within its time budget")


def on_terminate(signum, frame):
    raise SystemExit(128 + signum)


def run(name, args):
    logs = os.path.join(args.out, "logs", name)
    shutil.rmtree(logs, ignore_errors=True)
    os.makedirs(logs)
    for old in glob.glob(os.path.join(args.out, "screenshots", name + "-*.png")):
        os.remove(old)
    began = time.monotonic()
    signal.alarm(LONG_SCENARIO_BUDGET.get(name, SCENARIO_BUDGET))
    ctx = None
    try:
        kind = WaylandDesktop if name in WAYLAND_SCENARIOS else Desktop
        kind = DESKTOPS.get(args.desktop, kind)
        with kind(args.sound_session, logs) as desktop:
            desktop.screen = SCREENS.get(name, desktop.screen)
            desktop.start()
            ctx = Context(name, args, desktop)
            SCENARIOS[name](ctx)
        if ctx.faults:
            raise AssertionError("; ".join(ctx.faults))
        outcome = "PASS"
    except NoSoundServer as error:
        # Continuous integration wants every server tested.
        verdict = "FAIL" if os.environ.get("UBRIN_REQUIRE_SOUND_SERVERS") else "SKIP"
        outcome = f"{verdict} (no sound server: {error})"
    except DesktopUnavailable as error:
        required = os.environ.get("UBRIN_REQUIRE_DESKTOPS") and \
            not isinstance(error, CapabilityRefused)
        verdict = "FAIL" if required else "SKIP"
        outcome = f"{verdict} (desktop unavailable: {error})"
    except MissingTool as error:
        outcome = f"SKIP ({error})"
    except SetupError as error:
        outcome = f"FAIL (desktop: {error})"
    except Exception:  # every failure is reported with its place, and the next scenario runs
        outcome = "FAIL\n" + traceback.format_exc()
    finally:
        signal.alarm(0)
    took = time.monotonic() - began
    print(f"{name}: {outcome.splitlines()[0]} in {took:.1f} s", flush=True)
    if outcome != "PASS":
        print("\n".join(outcome.splitlines()[1:]) + f"  logs: {logs}", flush=True)
    for shot in ctx.shots if ctx else []:
        print(f"  screenshot: {shot}", flush=True)
    return outcome.split()[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_program_options(parser)
    parser.add_argument("--docs")
    parser.add_argument("--desktop", choices=list(DESKTOPS),
                        help="a desktop of e2e/desktops.py instead of openbox (or weston)")
    parser.add_argument("scenarios", nargs="+", choices=[*SCENARIOS, "all"])
    args = parser.parse_args()
    for option in ("binary", "decoder", "sound_session", "out"):
        setattr(args, option, os.path.abspath(getattr(args, option)))
    args.docs = os.path.abspath(args.docs or os.path.join(args.out, "screenshots", "docs"))
    os.makedirs(os.path.join(args.out, "screenshots"), exist_ok=True)
    os.makedirs(args.docs, exist_ok=True)
    signal.signal(signal.SIGALRM, on_alarm)
    signal.signal(signal.SIGTERM, on_terminate)
    signal.signal(signal.SIGHUP, on_terminate)

    names = list(SCENARIOS) if "all" in args.scenarios else args.scenarios
    began = time.monotonic()
    outcomes = [run(name, args) for name in names]
    if len(names) > 1:
        print(f"{outcomes.count('PASS')} of {len(names)} scenarios passed, "
              f"{outcomes.count('SKIP')} skipped, in {time.monotonic() - began:.1f} s", flush=True)
    if "FAIL" in outcomes:
        return 1
    # Nothing ran for want of a sound server: a skip, not a pass.
    return SKIPPED if outcomes.count("SKIP") == len(outcomes) else 0


if __name__ == "__main__":
    sys.exit(main())
