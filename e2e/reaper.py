# SPDX-License-Identifier: GPL-3.0-or-later
"""Cleans up after a test run, whatever way the run ends.

Started in a session of its own by the run, it reads what to clean from its standard input, one
item a line, and does the cleaning once that input closes: when the run finishes, and also when
it dies without a chance to clean (killed by a time-out, a signal, a crash).

    group PGID          a process group to end (TERM, then KILL)
    server PID          the display server (an X server, or a compositor that runs Xwayland),
                        ended alone before the groups, so that it stops its own X server and
                        removes what it made in /tmp
    xsocket N INODE     the socket an X server of ours made for display N (one started with
                        -displayfd takes no lock), removed if that server died without removing it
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
import socket
import stat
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


def x_socket_path(number):
    return f"/tmp/.X11-unix/X{number}"


def x_socket_inode(number):
    """The inode of display number's socket file, which tells the file an X server of ours made
    from one another server makes for the same number later; None if there is none."""
    try:
        return os.lstat(x_socket_path(number)).st_ino
    except OSError:
        return None


def listened_on(path):
    """Whether a live server accepts connections on the socket file at path. Asked of the file
    itself: the kernel's table of bound names would also list another root's sockets of the same
    name (a container sharing the network namespace)."""
    probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        probe.connect(path)
    except ConnectionRefusedError:
        return False
    except OSError:
        return True  # cannot tell: leave the socket alone
    finally:
        probe.close()
    return True


def remove_own_x_socket(number, inode):
    """The socket of display number, if it is still the file our X server made and that server
    is gone: an X server started with -displayfd takes no lock, and one ended by SIGKILL (a
    scenario taking the display away, a server that did not stop in time) leaves its socket,
    which nothing else would ever remove. A socket another server made since (another inode), a
    number someone holds the lock of, or a socket someone listens on is not ours to remove."""
    path = x_socket_path(number)
    try:
        info = os.lstat(path)
    except OSError:
        return
    if info.st_ino != inode or not stat.S_ISSOCK(info.st_mode):
        return
    if os.path.lexists(f"/tmp/.X{number}-lock") or listened_on(path):
        return
    try:
        os.unlink(path)
    except OSError:
        pass


def stop_server(pid, timeout=5.0):
    """Ends the display server alone and waits for it: a compositor stops its Xwayland and
    removes its locks and sockets then, which it cannot do when its X server dies under it
    (the whole group ended at once). Whether it ended."""
    try:
        os.kill(pid, signal.SIGTERM)
    except OSError:
        return True
    deadline = time.monotonic() + timeout
    while alive(pid):
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.02)
    return True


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
    groups, servers, sockets, pulses, trees = [], [], [], [], []
    for line in sys.stdin:
        kind, _, rest = line.rstrip("\n").partition(" ")
        if kind == "group" and rest.isdigit():
            groups.append(int(rest))
        elif kind == "server" and rest.isdigit():
            servers.append(int(rest))
        elif kind == "xsocket" and re.fullmatch(r"\d+ \d+", rest):
            number, inode = rest.split()
            sockets.append((number, int(inode)))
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
    for pid in servers:
        # Only while it is still the server's group: a pid of a server long gone may be reused.
        if pid in groups and pid in live_members(pid):
            stop_server(pid)
    end_groups(groups)
    remove_x_leftovers(displays)
    for number, inode in sockets:
        remove_own_x_socket(number, inode)
    for tree in trees:
        shutil.rmtree(tree, ignore_errors=True)


if __name__ == "__main__":
    main()
