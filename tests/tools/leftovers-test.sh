#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# tools/leftovers.sh on a tree of its own, as on a machine others use: an X socket whose server
# died without its lock (as an Xvfb started with -displayfd and killed leaves it), a lock of a
# dead server, a file and a process of the run are found; a live X server, its lock and a
# folder of someone else's run still going (without the run's mark) are not.
#   leftovers-test.sh TOOLS_DIR
set -eu
tools=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/leftovers-test.XXXXXX")
pids=
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
root=$work/root
mkdir -p "$root/tmp/.X11-unix" "$root/var/tmp" "$root/dev/shm"
export UBRIN_LEFTOVERS_ROOT="$root" UBRIN_LEFTOVERS_MARK="leftovers-test $$"
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# A process that outlives whoever started it (its parent is gone, as a leftover's is), with the
# run's mark or, as someone else's, without: its pid goes to $work/pid.
orphan() { # MARKED|FOREIGN COMMAND...
    kind=$1
    shift
    if [ "$kind" = FOREIGN ]; then
        set -- env -u UBRIN_LEFTOVERS_MARK "$@"
    fi
    sh -c '"$@" </dev/null >/dev/null 2>&1 & echo $! >"$0"' "$work/pid" "$@"
    pid=$(cat "$work/pid")
    pids="$pids $pid"
}
# An X server's listening socket at the path it is given, served until the process ends.
listener='import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen()
time.sleep(300)'
wait_for() { # PATH
    i=0
    until [ -S "$1" ] || [ $i -ge 100 ]; do
        sleep 0.05
        i=$((i + 1))
    done
}

# Nothing made: nothing found, whatever else runs on the machine.
"$tools/leftovers.sh" snapshot "$work/snapshot"
"$tools/leftovers.sh" check "$work/snapshot" >"$work/said" || fail "nothing made, yet: $(cat "$work/said")"

"$tools/leftovers.sh" snapshot "$work/snapshot"
# Ours: an X server that died without removing its socket, and had taken no lock.
orphan MARKED python3 -c "$listener" "$root/tmp/.X11-unix/X7"
ours=$pid
wait_for "$root/tmp/.X11-unix/X7"
kill "$ours"
# A lock whose server is gone, a file left in the temporary folder.
printf '%10d\n' "$ours" >"$root/tmp/.X8-lock"
: >"$root/tmp/ubrin-e2e-left"
# Someone else's, still running: an X server with its lock, and the folder its run works in.
orphan FOREIGN python3 -c "$listener" "$root/tmp/.X11-unix/X9"
theirs=$pid
wait_for "$root/tmp/.X11-unix/X9"
printf '%10d\n' "$theirs" >"$root/tmp/.X9-lock"
mkdir "$root/tmp/their-run"
# Another user's file (root alone can make one).
if [ "$(id -u)" -eq 0 ]; then
    : >"$root/tmp/their-file"
    chown 65534 "$root/tmp/their-file"
fi
orphan FOREIGN sh -c "cd '$root/tmp/their-run' && exec sleep 300"
# Ours, still running.
orphan MARKED sleep 300
running=$pid
status=0
"$tools/leftovers.sh" check "$work/snapshot" >"$work/said" || status=$?
cat "$work/said"
[ $status -eq 1 ] || fail "status $status with leftovers, not 1"
for expected in "file $root/tmp/.X11-unix/X7" "file $root/tmp/.X8-lock" \
    "file $root/tmp/ubrin-e2e-left" "process $running sleep 300 "; do
    grep -qxF -- "$expected" "$work/said" || fail "not found: $expected"
done
for unexpected in "$root/tmp/.X11-unix/X9" "$root/tmp/.X9-lock" "$root/tmp/their-run" \
    "$root/tmp/their-file" \
    "process $theirs "; do
    if grep -qF -- "$unexpected" "$work/said"; then fail "someone else's counted: $unexpected"; fi
done
[ $failed -eq 0 ] && echo "leftovers-test: ok"
exit $failed
