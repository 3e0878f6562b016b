#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command with an X display: the current one, or a private Xvfb started for it.
# Xvfb picks a free display itself and writes its number to a file descriptor once it accepts
# connections (-displayfd), so two runs on one machine never share a server, and a display
# taken by someone else (a container sharing the network namespace) is never reused.
set -eu
if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "with-display.sh: Xvfb is not installed (Debian package xvfb)" >&2
    exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/with-display.XXXXXX")
xvfb=
n=
socket_inode=
# Whether a live server accepts connections on the socket file (exit status 1: refused, none
# does). Asked of the file itself: the kernel's table of bound names also lists another root's
# sockets of the same name (a container sharing the network namespace). Without python3 it
# cannot tell, and says someone does.
listened_on() { # SOCKET
    python3 -c '
import socket, sys
probe = socket.socket(socket.AF_UNIX)
try:
    probe.connect(sys.argv[1])
except ConnectionRefusedError:
    sys.exit(1)
except OSError:
    pass' "$1" 2>/dev/null
    [ $? -ne 1 ]
}
# Whether our Xvfb still runs (a zombie, which wait has not reaped, does not).
running() {
    [ "$(sed 's/.*) \(.\).*/\1/' "/proc/$xvfb/stat" 2>/dev/null)" != Z ] &&
        [ -e "/proc/$xvfb" ]
}
# Xvfb removes its socket as it ends, and the command's caller may look for leftovers as soon
# as we return: it is waited for, and killed if it hangs. Started with -displayfd it takes no
# lock, so a socket it could not remove is ours to remove: still the file it made (same inode),
# no lock taken for that number since, and no one listening on it.
cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        i=0
        while running && [ $i -lt 100 ]; do
            sleep 0.05
            i=$((i + 1))
        done
        kill -9 "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    socket=/tmp/.X11-unix/X$n
    if [ -n "$socket_inode" ] && [ -S "$socket" ] &&
        [ "$(stat -c %i "$socket" 2>/dev/null)" = "$socket_inode" ] &&
        [ ! -e "/tmp/.X$n-lock" ] && ! listened_on "$socket"; then
        rm -f "$socket"
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
i=0
while [ ! -s "$work/display" ]; do
    if ! kill -0 "$xvfb" 2>/dev/null; then
        echo "with-display.sh: Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    if [ $i -ge 200 ]; then
        echo "with-display.sh: Xvfb gave no display number within 10 s:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.05
    i=$((i + 1))
done
n=$(head -n 1 "$work/display")
socket_inode=$(stat -c %i "/tmp/.X11-unix/X$n" 2>/dev/null || true)
DISPLAY=":$n" "$@"
