#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# What a test run left behind: X servers' locks and sockets, files in the shared temporary
# folders, and processes started since, still running.
#   leftovers.sh snapshot FILE   notes what is there now
#   leftovers.sh check FILE      lists what appeared since the snapshot; status 1 if anything
# The processes that ran the snapshot and the check (this script's callers) do not count.
#
# On a machine of its own (a fresh root in CI) everything that appeared counts. On a machine
# others use at the same time, export UBRIN_LEFTOVERS_MARK (any value of the run's own, say
# the snapshot's path) before the snapshot and run the suite under it, the end-to-end harness
# keeping it in its desktops: then only the processes carrying the mark count, and a file
# counts unless it belongs to another user (UBRIN_LEFTOVERS_USERS: the run's user ids, the
# caller's by default) or a process that does not carry the mark (someone else's work, still
# running) holds it. A file of the run's own user that nothing holds is counted whoever made it.
set -eu
mode=$1
file=$2
mark=${UBRIN_LEFTOVERS_MARK:-}
# The folders looked at are under this (a test's own tree), not /.
root=${UBRIN_LEFTOVERS_ROOT:-}
users=${UBRIN_LEFTOVERS_USERS:-$(id -u)}

# Where tests must leave nothing: the X servers' locks and sockets, the temporary folders (an
# entry each), and the shared memory.
places() {
    for path in "$root"/tmp/.X*-lock "$root"/tmp/.X11-unix/* "$root"/tmp/* "$root"/tmp/.[!.]* \
        "$root"/var/tmp/* "$root"/var/tmp/.[!.]* "$root"/dev/shm/*; do
        [ -e "$path" ] || [ -L "$path" ] || continue
        # The shared socket folders themselves, which the first X server or session makes once
        # for everyone: only what is in them counts.
        case ${path#"$root"} in /tmp/.X11-unix | /tmp/.ICE-unix | /tmp/.XIM-unix | /tmp/.font-unix) continue ;; esac
        printf '%s\n' "$path"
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

carries_mark() { # PID
    tr '\0' '\n' 2>/dev/null <"/proc/$1/environ" | grep -qxF "UBRIN_LEFTOVERS_MARK=$mark"
}

# The processes started since the snapshot and still running, but for ours, as "PID COMMAND".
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
        [ -z "$mark" ] || carries_mark "$pid" || continue
        printf '%s %s\n' "$pid" "$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | cut -c1-120)"
    done
}

# What every live process holds, as "PID TARGET" lines: its working folder and open files
# (sockets as socket:[INODE]).
held_now() {
    find /proc/[0-9]*/cwd /proc/[0-9]*/fd -maxdepth 1 -type l -printf '%p %l\n' 2>/dev/null |
        sed -n 's|^/proc/\([0-9]*\)/[^ ]* |\1 |p'
}

# The live processes that hold path: their working folder, an open file or a socket they
# listen on is path or under it. One PID a line.
holders() { # PATH
    inodes=$(awk -v path="$1" 'NF >= 8 && $8 == path { printf "socket:[%s]\n", $7 }' \
        /proc/net/unix 2>/dev/null)
    printf '%s\n' "$held" | awk -v path="$1" -v inodes="$inodes" '
        BEGIN { n = split(inodes, list, "\n"); for (i = 1; i <= n; i++) socket[list[i]] = 1 }
        { target = substr($0, length($1) + 2) }
        target == path || index(target, path "/") == 1 || (target in socket) { print $1 }' |
        sort -u
}

# Whether path is someone else's: another user's, or held by a live process that is not among
# those counted.
held_by_others() { # PATH
    [ -n "$mark" ] || return 1
    case " $users " in *" $(stat -c %u "$1" 2>/dev/null) "*) ;; *) return 0 ;; esac
    for pid in $(holders "$1"); do
        case $skip in *" $pid "*) continue ;; esac
        printf '%s\n' "$processes" | grep -q "^$pid " || return 0
    done
    # An X server's lock names its owner.
    case ${1#"$root"} in
    /tmp/.X*-lock)
        owner=$(tr -d ' \n' <"$1" 2>/dev/null || true)
        case $owner in '' | *[!0-9]*) return 1 ;; esac
        # Alive: a zombie has ended already, whenever its parent takes notice.
        state=$(sed 's/.*) \(.\).*/\1/' "/proc/$owner/stat" 2>/dev/null || true)
        [ -n "$state" ] && [ "$state" != Z ] &&
            ! printf '%s\n' "$processes" | grep -q "^$owner " && return 0
        ;;
    esac
    return 1
}

# The entries of places() that were not there at the snapshot and are not someone else's, as
# "file PATH" lines.
new_files() {
    held=
    [ -z "$mark" ] || held=$(held_now)
    places | while read -r path; do
        printf '%s\n' "$before" | grep -qxF -- "$path" && continue
        held_by_others "$path" && continue
        printf 'file %s\n' "$path"
    done
}

case $mode in
snapshot)
    { echo "since $(now_ticks)"; places; } >"$file"
    ;;
check)
    since=$(sed -n 's/^since //p' "$file")
    skip=" $(ancestors | tr '\n' ' ') "
    # Kept in variables: a temporary file of ours would be a leftover itself.
    before=$(sed '1d' "$file")
    # A test's helpers may still be on their way out when its runner returns (a session's owner
    # watch notices its end within a second), and others' work makes and removes files all the
    # time (a compiler's): what goes within a few seconds is not left behind, so a file counts
    # only if it is there at every look.
    tries=0
    files=
    while :; do
        processes=$(started_since)
        now=$(new_files)
        if [ $tries -eq 0 ]; then
            files=$now
        else
            files=$(printf '%s\n' "$files" | while read -r line; do
                [ -z "$line" ] || ! printf '%s\n' "$now" | grep -qxF -- "$line" ||
                    printf '%s\n' "$line"
            done)
        fi
        [ -n "$processes$files" ] && [ $tries -lt 10 ] || break
        tries=$((tries + 1))
        sleep 1
    done
    if [ -n "$files$processes" ]; then
        echo "leftovers.sh: left behind since the snapshot:"
        [ -z "$files" ] || printf '%s\n' "$files"
        [ -z "$processes" ] || printf '%s\n' "$processes" | sed 's/^/process /'
        exit 1
    fi
    echo "leftovers.sh: nothing left behind"
    ;;
*)
    echo "usage: leftovers.sh snapshot|check FILE" >&2
    exit 2
    ;;
esac
