#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A private PulseAudio for tests: a user-mode daemon with one null sink, in a directory of its own
# (runtime dir, config, state, cookie, socket), never autospawned, never exiting on idle, and gone
# without a trace once stopped. The user's own sound server, if any, is left alone.
#
#   pulse-session.sh run [--allow-missing] COMMAND [ARG...]
#       Runs COMMAND inside a session, stops the session afterwards and exits with COMMAND's
#       status. With --allow-missing a daemon that cannot start is no failure: COMMAND runs
#       without a session, with SOUND_SESSION_ERROR saying why (a test can skip on it);
#       not when UBRIN_REQUIRE_SOUND_SERVERS is set.
#   pulse-session.sh start [--owner PID]
#       Starts a session and prints shell assignments for eval: PULSE_SERVER, PULSE_COOKIE and
#       PULSE_CLIENTCONFIG (all a client needs), SOUND_SESSION_DIR (give it to stop),
#       SOUND_SESSION_SINK and SOUND_SESSION_MONITOR (the null sink and the source that records
#       what it plays), SOUND_SESSION_KIND=pulseaudio. With --owner the session also stops by
#       itself once process PID is gone, so that a test that crashes leaves no daemon behind.
#           eval "$(tools/pulse-session.sh start)"
#           ...
#           tools/pulse-session.sh stop "$SOUND_SESSION_DIR"
#   pulse-session.sh stop DIR
#       Stops the session of DIR and removes DIR.
#
# SOUND_SESSION_SINK_ARGS changes the null sink's format (default "rate=48000 channels=2", as on
# most desktops).
set -eu

sink_name=ubrin_null
sink_args=${SOUND_SESSION_SINK_ARGS:-rate=48000 channels=2}

session_tool=pulse-session
session_kind=pulseaudio
. "$(dirname "$0")/sound-session-lib.sh"

# Runs a client command against the session without touching the caller's home.
session_client() {
    HOME="$session_dir/home" PULSE_SERVER="unix:$session_dir/native" \
        PULSE_COOKIE="$session_dir/cookie" PULSE_CLIENTCONFIG="$session_dir/client.conf" "$@"
}

# Starts the daemon; sets session_dir, or fails with the reason on stderr (nothing left behind).
start_session() {
    command -v pulseaudio >/dev/null 2>&1 || fail "pulseaudio is not installed" || return 1
    command -v pactl >/dev/null 2>&1 || fail "pactl is not installed" || return 1
    # The socket's path must fit in a socket address (108 bytes).
    base=${TMPDIR:-/tmp}
    [ ${#base} -le 60 ] || base=/tmp
    session_dir=$(mktemp -d "$base/pulse-session.XXXXXX") ||
        fail "cannot create a session directory" || return 1
    mkdir -m 700 "$session_dir/runtime" "$session_dir/home" "$session_dir/config" \
        "$session_dir/state" || { rm -rf "$session_dir"; fail "cannot fill $session_dir"; } ||
        return 1
    # Clients of the session never start a daemon of their own.
    printf 'autospawn = no\n' >"$session_dir/client.conf"
    # pulseaudio warns when run as root outside system mode but runs; no D-Bus, no X11, no
    # realtime requests, so nothing outside the directory is reached.
    (
        cd "$session_dir"
        exec env -u DISPLAY -u WAYLAND_DISPLAY -u PULSE_SERVER \
            HOME="$session_dir/home" XDG_RUNTIME_DIR="$session_dir/runtime" \
            XDG_CONFIG_HOME="$session_dir/config" PULSE_RUNTIME_PATH="$session_dir/runtime/pulse" \
            PULSE_STATE_PATH="$session_dir/state" PULSE_COOKIE="$session_dir/cookie" \
            DBUS_SESSION_BUS_ADDRESS="unix:path=$session_dir/no-bus" \
            pulseaudio --daemonize=no --system=no -n --exit-idle-time=-1 --realtime=no \
            --high-priority=no --use-pid-file=no \
            --log-target=stderr --log-level=notice \
            --load="module-native-protocol-unix socket=$session_dir/native auth-anonymous=1" \
            --load="module-null-sink sink_name=$sink_name $sink_args"
    ) </dev/null >"$session_dir/daemon.log" 2>&1 &
    echo $! >"$session_dir/pid"
    tries=0
    until session_client pactl info >/dev/null 2>&1; do
        tries=$((tries + 1))
        if ! is_alive "$(cat "$session_dir/pid")" || [ $tries -ge 200 ]; then
            reason=$(tail -n 5 "$session_dir/daemon.log" | tr '\n' ' ')
            stop_session "$session_dir"
            fail "pulseaudio did not start: ${reason:-no output}" || return 1
        fi
        sleep 0.05
    done
    if ! session_client pactl list short sinks | grep -q "[[:space:]]$sink_name[[:space:]]"; then
        stop_session "$session_dir"
        fail "pulseaudio started without its null sink" || return 1
    fi
}

stop_session() {
    dir=$1
    [ -f "$dir/pid" ] || fail "$dir is no pulse session" || return 1
    pid=$(cat "$dir/pid")
    # Only our own daemon: its command line names the directory.
    if is_alive "$pid" && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF "$dir/native"; then
        kill -TERM "$pid" 2>/dev/null || true
        tries=0
        while is_alive "$pid" && [ $tries -lt 100 ]; do
            sleep 0.05
            tries=$((tries + 1))
        done
        if is_alive "$pid"; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
        # Reaps it when it is our child (run mode); harmless otherwise.
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$dir"
}

print_assignments() {
    for pair in "SOUND_SESSION_DIR=$session_dir" "PULSE_SERVER=unix:$session_dir/native" \
        "PULSE_COOKIE=$session_dir/cookie" "PULSE_CLIENTCONFIG=$session_dir/client.conf" \
        "SOUND_SESSION_SINK=$sink_name" \
        "SOUND_SESSION_MONITOR=$sink_name.monitor" "SOUND_SESSION_KIND=pulseaudio"; do
        printf "export %s='%s'\n" "${pair%%=*}" "${pair#*=}"
    done
}

session_main "$@"
