#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A private PipeWire for tests, used the way tools/pulse-session.sh is: the PipeWire daemon, its
# session manager (WirePlumber) and its PulseAudio layer (pipewire-pulse) on a session bus of their
# own, with one null sink as the default sink, all in a directory of its own (runtime dir, bus,
# config, state, sockets) and gone without a trace once stopped. The user's own sound server, if
# any, is left alone.
#
#   pipewire-session.sh run [--allow-missing] COMMAND [ARG...]
#       Runs COMMAND inside a session, stops the session afterwards and exits with COMMAND's
#       status. With --allow-missing a server that cannot start is no failure: COMMAND runs
#       without a session, with SOUND_SESSION_ERROR saying why (a test can skip on it);
#       not when UBRIN_REQUIRE_SOUND_SERVERS is set.
#   pipewire-session.sh start [--owner PID]
#       Starts a session and prints shell assignments for eval, the same names as
#       pulse-session.sh prints: PULSE_SERVER, PULSE_COOKIE and PULSE_CLIENTCONFIG (what a
#       PulseAudio client needs), SOUND_SESSION_DIR (give it to stop), SOUND_SESSION_SINK and
#       SOUND_SESSION_MONITOR, SOUND_SESSION_KIND=pipewire; and for native PipeWire clients
#       PIPEWIRE_RUNTIME_DIR and PIPEWIRE_REMOTE. With --owner the session also stops by itself
#       once process PID is gone.
#   pipewire-session.sh stop DIR
#       Stops the session of DIR and removes DIR.
#
# WirePlumber exits without a session bus, and without it no stream is ever linked to a sink:
# the session runs a dbus-daemon of its own.
set -eu

sink_name=ubrin_null
sink_args=${SOUND_SESSION_SINK_ARGS:-rate=48000 channels=2}

session_tool=pipewire-session
session_kind=pipewire
. "$(dirname "$0")/sound-session-lib.sh"

# Ours only: every daemon of a session runs with the session's runtime dir in its environment.
is_ours() {
    is_alive "$1" && tr '\0' '\n' <"/proc/$1/environ" 2>/dev/null |
        grep -qxF "XDG_RUNTIME_DIR=$2/runtime"
}

session_client() {
    HOME="$session_dir/home" PULSE_SERVER="unix:$session_dir/runtime/pulse/native" \
        PULSE_COOKIE="$session_dir/cookie" PULSE_CLIENTCONFIG="$session_dir/client.conf" "$@"
}

# Starts one daemon of the session in the background, its output to NAME.log, its pid to NAME.pid.
spawn() {
    name=$1
    shift
    (
        cd "$session_dir"
        exec env -u DISPLAY -u WAYLAND_DISPLAY -u PULSE_SERVER -u PIPEWIRE_REMOTE \
            -u PIPEWIRE_RUNTIME_DIR -u PULSE_RUNTIME_PATH \
            HOME="$session_dir/home" XDG_RUNTIME_DIR="$session_dir/runtime" \
            XDG_CONFIG_HOME="$session_dir/config" XDG_STATE_HOME="$session_dir/state" \
            XDG_DATA_HOME="$session_dir/data" XDG_CACHE_HOME="$session_dir/cache" \
            DBUS_SESSION_BUS_ADDRESS="unix:path=$session_dir/bus" "$@"
    ) </dev/null >"$session_dir/$name.log" 2>&1 &
    echo $! >"$session_dir/$name.pid"
}

# Waits up to 10 s for a condition; false (with the daemon's last words) when name died first.
wait_for() {
    name=$1
    shift
    tries=0
    until "$@" >/dev/null 2>&1; do
        tries=$((tries + 1))
        if ! is_alive "$(cat "$session_dir/$name.pid")" || [ $tries -ge 200 ]; then
            reason=$(tail -n 5 "$session_dir/$name.log" | tr '\n' ' ')
            fail "$name did not start: ${reason:-no output}"
            return 1
        fi
        sleep 0.05
    done
}

has_null_sink() {
    session_client pactl list short sinks | grep -q "[[:space:]]$sink_name[[:space:]]"
}

# Linked through the session manager: the null sink is what a new stream plays to.
null_sink_is_default() {
    [ "$(session_client pactl get-default-sink 2>/dev/null)" = "$sink_name" ]
}

# Starts the daemons; sets session_dir, or fails with the reason on stderr (nothing left behind).
start_session() {
    for tool in dbus-daemon pipewire wireplumber pipewire-pulse pactl; do
        command -v $tool >/dev/null 2>&1 || fail "$tool is not installed" || return 1
    done
    # The sockets' paths must fit in a socket address (108 bytes).
    base=${TMPDIR:-/tmp}
    [ ${#base} -le 60 ] || base=/tmp
    session_dir=$(mktemp -d "$base/pipewire-session.XXXXXX") ||
        fail "cannot create a session directory" || return 1
    mkdir -m 700 "$session_dir/runtime" "$session_dir/home" "$session_dir/config" \
        "$session_dir/state" "$session_dir/data" "$session_dir/cache" ||
        { rm -rf "$session_dir"; fail "cannot fill $session_dir"; } || return 1
    printf 'autospawn = no\n' >"$session_dir/client.conf"
    # No Bluetooth: its monitor wants the system bus and logind's seat files, which a container
    # or a machine without systemd lacks, and WirePlumber then stops linking any stream.
    mkdir -p "$session_dir/config/wireplumber/bluetooth.lua.d"
    printf 'bluez_monitor.enabled = false\n' \
        >"$session_dir/config/wireplumber/bluetooth.lua.d/80-no-bluetooth.lua"
    # A bus of our own, found by its address only; it names the directory, so stop can tell it.
    spawn dbus dbus-daemon --session --nofork --nopidfile --address="unix:path=$session_dir/bus"
    wait_for dbus test -S "$session_dir/bus" || { stop_session "$session_dir"; return 1; }
    spawn pipewire pipewire
    wait_for pipewire test -S "$session_dir/runtime/pipewire-0" ||
        { stop_session "$session_dir"; return 1; }
    spawn wireplumber wireplumber
    spawn pulse pipewire-pulse
    wait_for pulse session_client pactl info || { stop_session "$session_dir"; return 1; }
    if ! session_client pactl load-module module-null-sink sink_name=$sink_name $sink_args \
        >/dev/null 2>"$session_dir/null-sink.log" ||
        ! wait_for pulse has_null_sink; then
        stop_session "$session_dir"
        fail "pipewire-pulse made no null sink: $(cat "$session_dir/null-sink.log" 2>/dev/null)" ||
            return 1
    fi
    session_client pactl set-default-sink $sink_name >/dev/null 2>&1 || true
    if ! wait_for wireplumber null_sink_is_default; then
        stop_session "$session_dir"
        fail "wireplumber does not link streams to the null sink" || return 1
    fi
}

stop_session() {
    dir=$1
    [ -f "$dir/pipewire.pid" ] || [ -f "$dir/dbus.pid" ] ||
        fail "$dir is no pipewire session" || return 1
    # The clients first, the bus last: each daemon ends cleanly on TERM.
    for name in pulse wireplumber pipewire dbus; do
        [ -f "$dir/$name.pid" ] || continue
        pid=$(cat "$dir/$name.pid")
        is_ours "$pid" "$dir" || continue
        kill -TERM "$pid" 2>/dev/null || true
        tries=0
        while is_alive "$pid" && [ $tries -lt 100 ]; do
            sleep 0.05
            tries=$((tries + 1))
        done
        if is_alive "$pid"; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$dir"
}

print_assignments() {
    for pair in "SOUND_SESSION_DIR=$session_dir" \
        "PULSE_SERVER=unix:$session_dir/runtime/pulse/native" \
        "PULSE_COOKIE=$session_dir/cookie" "PULSE_CLIENTCONFIG=$session_dir/client.conf" \
        "SOUND_SESSION_SINK=$sink_name" "SOUND_SESSION_MONITOR=$sink_name.monitor" \
        "SOUND_SESSION_KIND=pipewire" \
        "PIPEWIRE_RUNTIME_DIR=$session_dir/runtime" "PIPEWIRE_REMOTE=pipewire-0"; do
        printf "export %s='%s'\n" "${pair%%=*}" "${pair#*=}"
    done
}

session_main "$@"
