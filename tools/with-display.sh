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
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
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
DISPLAY=":$n" "$@"
