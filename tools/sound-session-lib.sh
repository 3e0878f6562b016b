# SPDX-License-Identifier: GPL-3.0-or-later
# What the private sound server sessions of the tests share (sourced by pulse-session.sh and
# pipewire-session.sh): error reporting, the owner watch and the run / start / stop commands.
# The sourcing script sets session_tool and session_kind and defines start_session,
# stop_session and print_assignments.

last_error=
fail() {
    last_error="$session_tool: $*"
    echo "$last_error" >&2
    return 1
}

# Alive and not a zombie waiting for its parent.
is_alive() {
    [ -r "/proc/$1/stat" ] || return 1
    state=$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
    [ "$state" != Z ]
}

# Stops the session once process $1 is gone.
watch_owner() {
    owner=$1
    (
        while [ -d "$session_dir" ] && kill -0 "$owner" 2>/dev/null; do
            sleep 1
        done
        [ -d "$session_dir" ] && stop_session "$session_dir"
    ) </dev/null >/dev/null 2>&1 &
}

usage() {
    echo "usage: $0 run [--allow-missing] COMMAND [ARG...] | start [--owner PID] | stop DIR" >&2
    exit 2
}

session_main() {
    [ $# -ge 1 ] || usage
    mode=$1
    shift
    case $mode in
    run)
        allow_missing=false
        if [ "${1:-}" = --allow-missing ]; then
            allow_missing=true
            shift
        fi
        [ $# -ge 1 ] || usage
        # Continuous integration wants every server tested: there a missing one is a failure.
        [ -z "${UBRIN_REQUIRE_SOUND_SERVERS:-}" ] || allow_missing=false
        if ! start_session; then
            $allow_missing || exit 1
            SOUND_SESSION_ERROR=$last_error
            SOUND_SESSION_KIND=$session_kind
            export SOUND_SESSION_ERROR SOUND_SESSION_KIND
            exec "$@"
        fi
        # Even if this script is killed outright.
        watch_owner $$
        trap 'stop_session "$session_dir"' EXIT
        trap 'exit 130' INT
        trap 'exit 143' TERM HUP
        eval "$(print_assignments)"
        status=0
        "$@" || status=$?
        exit $status
        ;;
    start)
        owner=
        if [ "${1:-}" = --owner ]; then
            [ $# -eq 2 ] || usage
            owner=$2
        fi
        start_session || exit 1
        [ -z "$owner" ] || watch_owner "$owner"
        print_assignments
        ;;
    stop)
        [ $# -eq 1 ] || usage
        stop_session "$1" || exit 1
        ;;
    *)
        usage
        ;;
    esac
}
