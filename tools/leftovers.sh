#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# What a test run left behind: X servers' locks and sockets, files in the shared temporary
# folders, and processes started since, still running.
#   leftovers.sh snapshot FILE   notes what is there now
#   leftovers.sh check FILE      lists what appeared since the snapshot; status 1 if anything
# The processes that ran the snapshot and the check (this script's callers) do not count.
set -eu
mode=$1
file=$2

# Where tests must leave nothing: the X servers' locks and sockets, the temporary folders (an
# entry each), and the shared memory.
places() {
    for path in /tmp/.X*-lock /tmp/.X11-unix/* /tmp/* /tmp/.[!.]* /var/tmp/* /var/tmp/.[!.]* \
        /dev/shm/*; do
        [ -e "$path" ] || [ -L "$path" ] || continue
        # The shared socket folders themselves, which the first X server or session makes once
        # for everyone: only what is in them counts.
        case $path in /tmp/.X11-unix | /tmp/.ICE-unix | /tmp/.XIM-unix | /tmp/.font-unix) continue ;; esac
        printf 'file %s\n' "$path"
    done | LC_ALL=C sort -u
}

# The moment since boot, in the clock ticks /proc/PID/stat counts a process's start in.
now_ticks() {
    awk -v hz="$(getconf CLK_TCK)" '{ printf "%d\n", $1 * hz }' /proc/uptime
}

# Ourselves and our ancestors: the CI run that asks.
ancestors() {
    pid=$$
    while [ "$pid" -gt 1 ]; do
        echo "$pid"
        pid=$(awk '{ print $4 }' "/proc/$pid/stat" 2>/dev/null || echo 1)
    done
}

# The processes started since the snapshot and still running, but for ours.
started_since() {
    for stat in /proc/[0-9]*/stat; do
        # pid (comm) state ppid ...: the start time is the 20th field after the comm.
        line=$(cat "$stat" 2>/dev/null) || continue
        pid=${line%% *}
        set -- ${line##*) }
        state=$1
        ppid=$2
        shift 19
        [ "$state" != Z ] && [ "$ppid" != 2 ] && [ "$1" -gt "$since" ] || continue
        # Neither an ancestor of ours nor a process of this check (its pipelines).
        case $skip in *" $pid "* | *" $ppid "*) continue ;; esac
        printf 'process %s %s\n' "$pid" \
            "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-120)"
    done
}

case $mode in
snapshot)
    { echo "since $(now_ticks)"; places; } >"$file"
    ;;
check)
    since=$(sed -n 's/^since //p' "$file")
    # Kept in variables: a temporary file of ours would be a leftover itself.
    before=$(sed '1d' "$file")
    files=$(places | while read -r line; do
        printf '%s\n' "$before" | grep -qxF -- "$line" || printf '%s\n' "$line"
    done)
    skip=" $(ancestors | tr '\n' ' ') "
    # A test's helpers may still be on their way out when its runner returns (a session's owner
    # watch notices its end within a second): what goes within a few seconds is not left behind.
    tries=0
    while :; do
        processes=$(started_since)
        [ -n "$processes" ] && [ $tries -lt 10 ] || break
        tries=$((tries + 1))
        sleep 1
    done
    if [ -n "$files$processes" ]; then
        echo "leftovers.sh: left behind since the snapshot:"
        [ -z "$files" ] || printf '%s\n' "$files"
        [ -z "$processes" ] || printf '%s\n' "$processes"
        exit 1
    fi
    echo "leftovers.sh: nothing left behind"
    ;;
*)
    echo "usage: leftovers.sh snapshot|check FILE" >&2
    exit 2
    ;;
esac
