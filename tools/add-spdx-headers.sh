#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the licence's SPDX line at the top of every tracked source file, once.
#   add-spdx-headers.sh [--check] [SOURCE_DIR]
# C and C++ files get a // line as their first line; shell, Python, CMake files and the
# Makefile a # line, after the #! line when there is one. Files that already carry an
# SPDX-License-Identifier in their first three lines are left alone, so a second run changes
# nothing. --check changes nothing and lists the files without the line (exit 1 if any).
set -eu
check=0
if [ "${1:-}" = --check ]; then
    check=1
    shift
fi
src=$(cd "${1:-$(dirname "$0")/..}" && pwd)
licence=GPL-3.0-or-later

# A clone owned by another user (a build run as a normal user on root's checkout) is still ours
# to list.
if ! files=$(git -c safe.directory="$src" -C "$src" ls-files -- \
    '*.cpp' '*.h' '*.h.in' '*.py' '*.sh' '*.cmake' 'CMakeLists.txt' '*/CMakeLists.txt' \
    'Makefile' '.ci/run' 2>/dev/null); then
    echo "add-spdx-headers.sh: $src is not a git checkout; nothing to do" >&2
    exit 77
fi

missing=0
for f in $files; do
    path=$src/$f
    [ -f "$path" ] || continue
    if head -n 3 "$path" | grep -q 'SPDX-License-Identifier:'; then
        continue
    fi
    if [ $check -eq 1 ]; then
        echo "no SPDX-License-Identifier line: $f"
        missing=1
        continue
    fi
    case $f in
    *.cpp | *.h | *.h.in) line="// SPDX-License-Identifier: $licence" ;;
    *) line="# SPDX-License-Identifier: $licence" ;;
    esac
    tmp=$path.spdx.$$
    if head -n 1 "$path" | grep -q '^#!'; then
        { head -n 1 "$path"; echo "$line"; tail -n +2 "$path"; } >"$tmp"
    else
        { echo "$line"; cat "$path"; } >"$tmp"
    fi
    # Keep the file's mode (scripts stay executable).
    chmod "$(stat -c %a "$path")" "$tmp"
    mv "$tmp" "$path"
done
exit $missing
