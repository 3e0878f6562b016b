#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual page names every option that --help lists, so that an option added to the program
# without its line in the page fails here.
#   check-manual.sh PROGRAM MANUAL_PAGE
set -eu
program=$1
page=$2
options=$("$program" --help-all | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || { echo "check-manual.sh: --help-all listed no option"; exit 1; }
missing=0
for option in $options; do
    # troff writes each dash of an option as \-.
    escaped=$(printf '%s' "$option" | sed 's/-/\\\\-/g')
    if ! grep -q -- "$escaped" "$page"; then
        echo "check-manual.sh: $option is in --help but not in $(basename "$page")"
        missing=1
    fi
done
exit $missing
