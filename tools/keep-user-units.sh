#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command (the install of the test dependencies) and then puts back the sound servers'
# systemd user units, enabled for every user, as they were before it: installing pulseaudio or
# pipewire-pulse enables their sockets in /etc/systemd/user, which would change the sound server
# of the next desktop session of everyone on the machine. The tests start servers of their own.
# Every other unit the command enabled or disabled (gpg-agent's sockets, pulled in as a
# dependency) stays as its package left it.
#   keep-user-units.sh COMMAND [ARGS...]
set -u
units=${UBRIN_USER_UNITS_DIR:-/etc/systemd/user}

# The links of the units of pulseaudio, pipewire, pipewire-pulse and wireplumber, by the link's
# name or its target's (pipewire-session-manager.service is wireplumber's alias).
is_sound_server_unit() {
    for name in "$(basename "$1")" "$(basename "$2")"; do
        case $name in
        pulseaudio.* | pipewire.* | pipewire-pulse.* | pipewire-session-manager.* | wireplumber.* | wireplumber@*)
            return 0 ;;
        esac
    done
    return 1
}

snapshot() {
    [ -d "$units" ] || return 0
    find "$units" -type l -printf '%p\t%l\n' | LC_ALL=C sort |
        while IFS=$tab read -r link target; do
            if is_sound_server_unit "$link" "$target"; then
                printf '%s\t%s\n' "$link" "$target"
            fi
        done
}

tab=$(printf '\t')

before=$(snapshot)
"$@"
status=$?
after=$(snapshot)
[ "$before" = "$after" ] && exit $status

# Sound servers' links the command added: removed (as `systemctl --global disable` would; the
# package scripts then leave them disabled on upgrades).
printf '%s\n' "$after" | while IFS=$tab read -r link target; do
    [ -n "$link" ] || continue
    if ! printf '%s\n' "$before" | grep -qxF "$link$tab$target"; then
        echo "keep-user-units.sh: disabling again for every user: ${link#"$units"/}"
        rm -f "$link"
        folder=$(dirname "$link")
        [ "$folder" = "$units" ] || rmdir "$folder" 2>/dev/null || true
    fi
done
# Sound servers' links the command removed or changed: put back.
printf '%s\n' "$before" | while IFS=$tab read -r link target; do
    [ -n "$link" ] || continue
    if [ "$(readlink "$link" 2>/dev/null)" != "$target" ]; then
        echo "keep-user-units.sh: enabling again for every user: ${link#"$units"/}"
        mkdir -p "$(dirname "$link")"
        ln -sfn "$target" "$link"
    fi
done
exit $status
