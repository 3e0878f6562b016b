#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The .deb as a person installs it, then used: apt installs it into a fresh Debian 12 root
# (without its recommendations, so its own dependencies must be enough), and the installed
# /usr/games/ubrin-test runs under the end-to-end harness: a key starts a test, the beep is heard
# on the sound server's null sink, a press is timed and stored.
#   package-test.sh DEB BUILD_DIR
# BUILD_DIR is a build of the same sources, for the harness's records reader. Runs as root
# (debootstrap, chroot, mounts), in a private mount namespace so that no mount outlives it (or,
# inside a chroot, with its mounts undone on the way out).
# The fresh root is made once by debootstrap and kept as a tarball in UBRIN_CACHE_DIR
# (default /var/cache/ubrin-test); the packages apt downloads for it are kept in the host's apt
# cache. Reports go to BUILD_DIR/package-test.
set -eu
if [ "$(id -u)" != 0 ]; then
    echo "package-test.sh: needs root (debootstrap, chroot, mounts): run it with sudo" >&2
    exit 1
fi
deb=$(readlink -f "$1")
build=$(readlink -f "$2")
src=$(cd "$(dirname "$0")/.." && pwd)
cache=${UBRIN_CACHE_DIR:-/var/cache/ubrin-test}
mirror=${UBRIN_DEBIAN_MIRROR:-http://deb.debian.org/debian}
suite=bookworm
tarball=$cache/$suite-minbase.tar

if [ -z "${UBRIN_PACKAGE_TEST_ROOT:-}" ]; then
    work=$(mktemp -d /var/tmp/ubrin-package-test.XXXXXX)
    status=0
    if unshare --mount --propagation private true 2>/dev/null; then
        UBRIN_PACKAGE_TEST_ROOT=$work/root unshare --mount --propagation private "$0" "$@" ||
            status=$?
    else
        # Inside a chroot the root is no mount point, so no namespace can make it private: the
        # mounts are made here, as slaves of their sources, and undone on the way out.
        UBRIN_PACKAGE_TEST_ROOT=$work/root UBRIN_PACKAGE_TEST_UNMOUNT=1 "$0" "$@" || status=$?
    fi
    # The mounts are gone: only the root's own files are left to remove.
    rm -rf --one-file-system "$work"
    exit $status
fi
root=$UBRIN_PACKAGE_TEST_ROOT
work=$(dirname "$root")
step() { echo "package-test: $*"; }

if [ ! -f "$tarball" ]; then
    step "making a fresh $suite root with debootstrap (once; kept in $tarball)"
    mkdir -p "$cache"
    debootstrap --variant=minbase "$suite" "$work/bootstrap" "$mirror" >"$work/debootstrap.log" 2>&1 || {
        tail -n 30 "$work/debootstrap.log" >&2
        exit 1
    }
    tar -C "$work/bootstrap" -cf "$tarball.part" .
    mv "$tarball.part" "$tarball"
    rm -rf --one-file-system "$work/bootstrap"
fi
mkdir "$root"
tar -C "$root" -xf "$tarball"

if [ -n "${UBRIN_PACKAGE_TEST_UNMOUNT:-}" ]; then
    # Slaves, so that undoing them never undoes the host's own mounts.
    undo_mounts() {
        for m in var/cache/apt/archives tmp sys dev proc; do
            umount -R "$root/$m" 2>/dev/null || umount -R -l "$root/$m" 2>/dev/null || true
        done
    }
    trap undo_mounts EXIT
fi
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
mount --rbind /sys "$root/sys"
mount --make-rslave "$root/sys"
# The harness's desktops (X server, sound server, the program's home) live under /tmp: the
# installed program sees them at the same paths.
mount --bind /tmp "$root/tmp"
mount --make-slave "$root/tmp"
mkdir -p /var/cache/apt/archives/partial
mount --bind /var/cache/apt/archives "$root/var/cache/apt/archives"
mount --make-slave "$root/var/cache/apt/archives"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The archive the package was built against, security updates included.
if ls /etc/apt/sources.list.d/*.sources >/dev/null 2>&1 || [ -s /etc/apt/sources.list ]; then
    rm -f "$root/etc/apt/sources.list"
    cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/" 2>/dev/null || true
    [ -s /etc/apt/sources.list ] && cp /etc/apt/sources.list "$root/etc/apt/sources.list"
fi

step "apt install $(basename "$deb") (no recommendations)"
cp "$deb" "$root/root/"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin:/usr/games \
    DEBIAN_FRONTEND=noninteractive "$@"; }
in_root apt-get update -q >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
in_root apt-get install -y -q --no-install-recommends "/root/$(basename "$deb")" >>"$work/apt.log" 2>&1 || {
    tail -n 40 "$work/apt.log" >&2
    exit 1
}
grep -E '^[0-9]+ upgraded, [0-9]+ newly installed' "$work/apt.log" || true
in_root dpkg-query -W -f='${Package} ${Version} ${Status}\n' ubrin-test
step "$(in_root /usr/games/ubrin-test --version)"
in_root man -w ubrin-test >/dev/null 2>&1 || [ -f "$root/usr/share/man/man6/ubrin-test.6.gz" ] || {
    echo "package-test: the manual page is not installed" >&2
    exit 1
}

# The harness starts this as it starts the program: same process (each step execs), same
# environment and working folder, but the installed program of the fresh root.
installed=$work/installed-ubrin-test
cat >"$installed" <<WRAPPER
#!/bin/sh
exec /usr/sbin/chroot "$root" /bin/sh -c 'cd "\$0" && exec /usr/games/ubrin-test "\$@"' "\$PWD" "\$@"
WRAPPER
chmod +x "$installed"

out=$build/package-test
status=0
run_installed() { # SERVER EXPECTED_OUTPUT
    step "the installed program on a private $1 session, expecting the $2 output"
    UBRIN_E2E_EXPECT_SOUND=$2 PYTHONPATH=$src PYTHONDONTWRITEBYTECODE=1 python3 -m e2e.run_e2e \
        --binary "$installed" --decoder "$build/e2e/ubrin-records-plain" \
        --sound-session "$src/tools/$1-session.sh" --out "$out/$1" installed || status=$?
}
run_installed pulse PulseAudio
# PipeWire's own output needs PipeWire's client set-up (client-rt.conf, the protocol module),
# which the package suggests and every machine running PipeWire has.
in_root apt-get install -y -q --no-install-recommends pipewire-bin >>"$work/apt.log" 2>&1 || {
    tail -n 20 "$work/apt.log" >&2
    exit 1
}
run_installed pipewire PipeWire
chown -R --reference="$build" "$out" 2>/dev/null || true
exit $status
