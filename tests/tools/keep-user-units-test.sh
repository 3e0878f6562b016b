#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# tools/keep-user-units.sh around a fake install, in a user-units folder of its own: the sound
# servers' links the install adds are taken away and the one it removed is put back, while
# gpg-agent's and dirmngr's sockets, which came as dependencies, stay as the install left them.
#   keep-user-units-test.sh TOOLS_DIR
set -eu
tools=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/keep-user-units.XXXXXX")
trap 'rm -rf "$work"' EXIT
units=$work/etc-systemd-user
lib=/usr/lib/systemd/user
mkdir -p "$units/default.target.wants" "$units/sockets.target.wants"
# Before: a desktop that runs PulseAudio, and a unit of another package already enabled.
ln -s "$lib/pulseaudio.socket" "$units/sockets.target.wants/pulseaudio.socket"
ln -s "$lib/gpg-agent.socket" "$units/sockets.target.wants/gpg-agent.socket"

cat >"$work/install" <<'INSTALL'
#!/bin/sh
# As apt installing pipewire-pulse, wireplumber and gnupg would leave the folder.
set -e
cd "$1"
rm sockets.target.wants/pulseaudio.socket
for unit in pipewire.socket pipewire-pulse.socket; do
    ln -s "/usr/lib/systemd/user/$unit" "sockets.target.wants/$unit"
done
ln -s /usr/lib/systemd/user/wireplumber.service default.target.wants/wireplumber.service
ln -s /usr/lib/systemd/user/wireplumber.service pipewire-session-manager.service
for unit in gpg-agent-ssh.socket gpg-agent-extra.socket gpg-agent-browser.socket dirmngr.socket; do
    ln -s "/usr/lib/systemd/user/$unit" "sockets.target.wants/$unit"
done
exit 3
INSTALL
chmod +x "$work/install"

status=0
UBRIN_USER_UNITS_DIR=$units "$tools/keep-user-units.sh" "$work/install" "$units" >"$work/said" ||
    status=$?
cat "$work/said"
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
[ "$status" = 3 ] || fail "the install's status 3 came back as $status"
links=$(cd "$units" && find . -type l -printf '%P -> %l\n' | LC_ALL=C sort)
expected=$(printf '%s\n' \
    "sockets.target.wants/dirmngr.socket -> $lib/dirmngr.socket" \
    "sockets.target.wants/gpg-agent-browser.socket -> $lib/gpg-agent-browser.socket" \
    "sockets.target.wants/gpg-agent-extra.socket -> $lib/gpg-agent-extra.socket" \
    "sockets.target.wants/gpg-agent-ssh.socket -> $lib/gpg-agent-ssh.socket" \
    "sockets.target.wants/gpg-agent.socket -> $lib/gpg-agent.socket" \
    "sockets.target.wants/pulseaudio.socket -> $lib/pulseaudio.socket" | LC_ALL=C sort)
if [ "$links" != "$expected" ]; then
    fail "the links left:"
    printf '%s\n' "$links"
    echo "instead of:"
    printf '%s\n' "$expected"
fi
grep -q "disabling again for every user: sockets.target.wants/pipewire-pulse.socket" "$work/said" ||
    fail "the removed link is not said"
grep -q "enabling again for every user: sockets.target.wants/pulseaudio.socket" "$work/said" ||
    fail "the link put back is not said"
if grep -q "gpg-agent\|dirmngr" "$work/said"; then
    fail "another package's unit was touched"
fi
exit $failed
