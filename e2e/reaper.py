# SPDX-License-Identifier: GPL-3.0-or-later
"""Cleans up after a test run, whatever way the run ends.

Started in a session of its own by the run, it reads what to clean from its standard input, one
item a line, and does the cleaning once that input closes: when the run finishes, and also when
it dies without a chance to clean (killed by a time-out, a signal, a crash).

    group PGID          a process group to end (TERM, then KILL)
    pulse SCRIPT DIR    a sound server session to stop with "SCRIPT stop DIR"
    tree PATH           a directory to remove

X servers that a process of those groups ran (Xwayland under mutter or kwin) and that died
without removing their lock and socket in /tmp have those removed too.
"""

import glob
import os
import re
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


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as stat:
            return stat.read().rsplit(b")", 1)[1].split()[0] != b"Z"
    except OSError:
        return False


def x_displays_of(pids):
    """The X displays whose lock in /tmp names one of pids, as (number, owner)."""
    displays = []
    for lock in glob.glob("/tmp/.X*-lock"):
        number = re.fullmatch(r"/tmp/\.X(\d+)-lock", lock)
        try:
            with open(lock) as content:
                owner = int(content.read().strip())
        except (OSError, ValueError):
            continue
        if number and owner in pids:
            displays.append((number.group(1), owner))
    return displays


def remove_x_leftovers(displays):
    """The lock and socket of each display whose owner is gone: a compositor ended with its
    Xwayland leaves them, and the next X server started would pass that number over."""
    for number, owner in displays:
        if alive(owner):
            continue
        lock = f"/tmp/.X{number}-lock"
        try:
            with open(lock) as content:
                now = int(content.read().strip())
        except (OSError, ValueError):
            now = None
        if now is not None and now != owner and alive(now):
            continue  # the number was taken again since
        # The socket too when the server removed its lock but not its socket.
        for path in (lock, f"/tmp/.X11-unix/X{number}"):
            try:
                os.unlink(path)
            except OSError:
                pass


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
    displays = x_displays_of({pid for g in groups for pid in live_members(g)} | set(groups))
    end_groups(groups)
    remove_x_leftovers(displays)
    for tree in trees:
        shutil.rmtree(tree, ignore_errors=True)


if __name__ == "__main__":
    main()
