# SPDX-License-Identifier: GPL-3.0-or-later
"""Cleans up after a test run, whatever way the run ends.

Started in a session of its own by the run, it reads what to clean from its standard input, one
item a line, and does the cleaning once that input closes: when the run finishes, and also when
it dies without a chance to clean (killed by a time-out, a signal, a crash).

    group PGID          a process group to end (TERM, then KILL)
    pulse SCRIPT DIR    a sound server session to stop with "SCRIPT stop DIR"
    tree PATH           a directory to remove
"""

import os
import shutil
import signal
import subprocess
import sys
import time


def live_members(pgid):
    """Processes of the group that still run (zombies do not count)."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as stat:
                fields = stat.read().rsplit(b")", 1)[1].split()
        except OSError:
            continue
        if fields[0] != b"Z" and int(fields[2]) == pgid:
            members.append(int(entry))
    return members


def end_groups(groups, grace=1.5):
    for pgid in groups:
        try:
            os.killpg(pgid, signal.SIGTERM)
        except OSError:
            pass
    deadline = time.monotonic() + grace
    while time.monotonic() < deadline and any(live_members(g) for g in groups):
        time.sleep(0.02)
    for pgid in groups:
        if live_members(pgid):
            try:
                os.killpg(pgid, signal.SIGKILL)
            except OSError:
                pass


def main():
    # The run's terminal signals are not ours: only the end of the input ends us.
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, signal.SIG_IGN)
    groups, pulses, trees = [], [], []
    for line in sys.stdin:
        kind, _, rest = line.rstrip("\n").partition(" ")
        if kind == "group" and rest.isdigit():
            groups.append(int(rest))
        elif kind == "pulse":
            script, _, directory = rest.partition(" ")
            pulses.append((script, directory))
        elif kind == "tree":
            trees.append(rest)
    for script, directory in pulses:
        if os.path.isdir(directory):
            try:
                subprocess.run([script, "stop", directory], timeout=10,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            except (OSError, subprocess.TimeoutExpired):
                pass
    end_groups(groups)
    for tree in trees:
        shutil.rmtree(tree, ignore_errors=True)


if __name__ == "__main__":
    main()
