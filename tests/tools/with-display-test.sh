#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# tools/with-display.sh leaves no X socket behind, even when its Xvfb dies under the command
# without removing it (killed by SIGKILL, as a crashed server): started with -displayfd, Xvfb
# takes no lock, so nothing else would ever remove that socket.
#   with-display-test.sh TOOLS_DIR
set -eu
tools=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/with-display-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
for how in TERM KILL; do
    # The command notes its display's socket (number and inode) and, for KILL, kills the server:
    # the Xvfb beside it, the other child of with-display.sh.
    env -u DISPLAY "$tools/with-display.sh" sh -c '
        n=${DISPLAY#:}
        echo "$n $(stat -c %i /tmp/.X11-unix/X$n)" >"$1/socket"
        if [ "$2" = KILL ]; then
            for stat in /proc/[0-9]*/stat; do
                set -- "$@" $(cut -d" " -f1,2,4 "$stat" 2>/dev/null)
            done
            shift 2
            while [ $# -ge 3 ]; do
                [ "$2" = "(Xvfb)" ] && [ "$3" = "$PPID" ] && kill -9 "$1"
                shift 3
            done
        fi' sh "$work" "$how"
    read -r n inode <"$work/socket"
    # Another server may take the number since, with a socket of its own: another inode, or the
    # freed inode given again to its file, which then has a live server behind it. One that has
    # just taken the number's lock replaces the socket as it starts: the socket is its own then.
    socket=/tmp/.X11-unix/X$n
    if [ "$(stat -c %i "$socket" 2>/dev/null)" = "$inode" ] && [ ! -e "/tmp/.X$n-lock" ] &&
        ! python3 -c '
import socket, sys
probe = socket.socket(socket.AF_UNIX)
try:
    probe.connect(sys.argv[1])
except ConnectionRefusedError:
    sys.exit(1)' "$socket" 2>/dev/null; then
        echo "FAIL: Xvfb ended by $how: its socket /tmp/.X11-unix/X$n is left"
        failed=1
    else
        echo "Xvfb ended by $how: no socket left"
    fi
done
exit $failed
