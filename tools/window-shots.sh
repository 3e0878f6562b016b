#!/bin/sh
# Captures the records, help and About windows (the latter with and without the version
# history) into docs/, each under a private Xvfb with openbox for the title bars.
#   tools/window-shots.sh [build-dir]
# Needs xvfb, openbox, xdotool and imagemagick.
set -eu
build=${1:-build}
shots="$build/tests/windows/ubrin-window-shots"
out=docs
mkdir -p "$out"
[ -x "$shots" ] || { echo "build $shots first" >&2; exit 1; }

for n in $(seq 55 99); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
done
export DISPLAY=":$n"
Xvfb "$DISPLAY" -screen 0 640x480x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT INT TERM
i=0
while [ ! -e "/tmp/.X11-unix/X$n" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
openbox --config-file "$(cd "$(dirname "$0")" && pwd)/window-shots-openbox.xml" >/dev/null 2>&1 &
wm=$!
trap 'kill $wm $xvfb 2>/dev/null || true' EXIT INT TERM
sleep 0.5

capture() { # state, file
    QT_QPA_PLATFORM=xcb "$shots" "$1" &
    app=$!
    # The stand-in main window stays hidden: the one visible window is the one to capture.
    id=$(timeout 10 xdotool search --sync --onlyvisible --pid "$app" | head -n 1)
    if [ -z "$id" ]; then
        kill "$app"
        echo "no window for $1" >&2
        exit 1
    fi
    sleep 0.7
    import -frame -window "$id" "$out/$2"
    kill "$app"
    wait "$app" 2>/dev/null || true
    echo "$out/$2"
}

capture records records-window.png
capture help help-window.png
capture about about-window.png
capture about-history about-window-history.png
