#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on the X11 platform with an accessibility bus of its own, so that Qt's
# accessibility is active, as with a screen reader, and what it would tell the bridge can be
# watched: a private session bus, AT-SPI's bus launcher on it, and Qt told to use the bus.
# Exit 77 (skipped) when the bus programs are not installed.
set -eu
launcher=/usr/libexec/at-spi-bus-launcher
for needed in dbus-daemon "$launcher"; do
    if ! command -v "$needed" >/dev/null 2>&1; then
        echo "with-accessibility-bus.sh: $needed is not installed" >&2
        exit 77
    fi
done
if [ -z "${DISPLAY:-}" ]; then
    exec "$(dirname "$0")/../../tools/with-display.sh" "$0" "$@"
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/with-accessibility-bus.XXXXXX")
bus= at_spi=
cleanup() {
    [ -n "$at_spi" ] && kill "$at_spi" 2>/dev/null || true
    [ -n "$bus" ] && kill "$bus" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/bus" 2>"$work/bus.log" &
bus=$!
i=0
while [ ! -S "$work/bus" ]; do
    if [ $i -ge 100 ] || ! kill -0 "$bus" 2>/dev/null; then
        echo "with-accessibility-bus.sh: the session bus did not start:" >&2
        cat "$work/bus.log" >&2
        exit 1
    fi
    sleep 0.05
    i=$((i + 1))
done
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
export XDG_RUNTIME_DIR="$work"
"$launcher" --launch-immediately >/dev/null 2>"$work/at-spi.log" &
at_spi=$!
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
"$@"
