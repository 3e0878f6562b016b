# SPDX-License-Identifier: GPL-3.0-or-later
# Two entry points: `make run` builds and starts the program, `make test` builds and runs every
# test. Both first install whatever Debian packages they need that are missing: `make run` only
# what building and running the program need, `make test` the test stack too.

BUILD    ?= build
TYPE     ?= RelWithDebInfo
SANITIZE ?=
WERROR   ?= OFF
JOBS     ?= $(shell nproc)

# Building and running: the compiler, CMake, Qt's development packages and platform plugins,
# the sound libraries, the fonts the window is laid out for, Qt's French catalogue.
RUN_PACKAGES := cmake ninja-build g++ pkg-config make \
	qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-qpa-plugins libgl-dev libpulse-dev \
	libpipewire-0.3-dev libxcb1-dev fonts-dejavu-core fonts-liberation2 qt6-translations-l10n

# The tests add: X servers and window managers, the desktops (GNOME's, KDE's, weston), the sound
# servers, the screen reader and its speech, the packaging checkers, Python for the end-to-end
# harness, clang for the fuzzer and the format check, the sanitisers' runtime.
TEST_PACKAGES := xvfb xauth openbox xdotool wmctrl x11-utils weston xwayland \
	pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus \
	imagemagick \
	mutter kwin-x11 kwin-wayland breeze \
	orca at-spi2-core python3-pyatspi speech-dispatcher speech-dispatcher-espeak-ng \
	desktop-file-utils appstream python3 clang clang-format libclang-rt-14-dev

PACKAGES := $(RUN_PACKAGES) $(TEST_PACKAGES)

# Only the benchmarks' robot and their naive baseline build need these.
BENCH_PACKAGES := libxtst-dev qt6-multimedia-dev
BENCH_BUILD ?= build-bench

# `make package` builds the Debian package with these (debian/ holds its recipe).
PACKAGE_TOOLS := build-essential debhelper dpkg-dev lintian
PACKAGE_BUILD ?= build-deb

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps run-deps configure build run program test bench fuzz format clean package package-test

# Installs the missing ones of the packages named. The sound servers' packages enable
# themselves for every user's next session: tools/keep-user-units.sh puts their systemd user
# units back as they were.
define install_missing
	@missing=""; for p in $(1); do \
		dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
		echo "Installing:$$missing"; \
		$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
		$(SUDO) tools/keep-user-units.sh env DEBIAN_FRONTEND=noninteractive \
			apt-get install -y -q --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES) $(EXTRA_PACKAGES))

run-deps:
	$(call install_missing,$(RUN_PACKAGES))

CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) \
	-DUBRIN_WERROR=$(WERROR) -DUBRIN_SANITIZE=$(SANITIZE)

configure: deps
	$(CONFIGURE) -DBUILD_TESTING=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program alone. A build folder made by `make test` keeps its tests configured; a new one is
# made without them, whose set-up needs the test packages.
program: run-deps
	if [ -f $(BUILD)/CMakeCache.txt ]; then $(CONFIGURE); else $(CONFIGURE) -DBUILD_TESTING=OFF; fi
	cmake --build $(BUILD) -j $(JOBS) --target ubrin-test

run:
	@if [ -z "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
		echo "make run: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY); run it on a virtual one: xvfb-run -a make run (Debian package xvfb)" >&2; \
		exit 1; \
	fi
	$(MAKE) program
	./$(BUILD)/src/app/ubrin-test

test: build
	tools/with-display.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) $(CTEST_ARGS)

bench:
	$(MAKE) deps EXTRA_PACKAGES="$(BENCH_PACKAGES)"
	UBRIN_BENCH_COMMAND="make bench" bench/run.sh $(BENCH_BUILD)

FUZZ_SECONDS ?= 60
FUZZ_JOBS    ?= 1

fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) tools/fuzz.sh

# The Release build as a .deb in this folder, checked by lintian. It is built from a copy of the
# sources (what git tracks, plus new files not ignored) in $(PACKAGE_BUILD), so the tree stays
# clean and dpkg-buildpackage's output lands there, not in the parent folder.
package:
	$(MAKE) deps EXTRA_PACKAGES="$(PACKAGE_TOOLS)"
	rm -rf $(PACKAGE_BUILD) && mkdir -p $(PACKAGE_BUILD)/src
	git -c safe.directory="$(CURDIR)" ls-files -z --cached --others --exclude-standard | \
		tar --null -T - -cf - | tar -xf - -C $(PACKAGE_BUILD)/src
	cd $(PACKAGE_BUILD)/src && DEB_BUILD_OPTIONS="parallel=$(JOBS)" dpkg-buildpackage -b -us -uc
	@# lintian's caches go to the build folder, not to /tmp, where they would outlive the run.
	mkdir -p $(PACKAGE_BUILD)/tmp
	TMPDIR=$(CURDIR)/$(PACKAGE_BUILD)/tmp lintian --fail-on error,warning --pedantic --info --display-experimental $(PACKAGE_BUILD)/ubrin-test_*.deb
	cp $(PACKAGE_BUILD)/ubrin-test_*.deb .
	@ls -l ubrin-test_*.deb

# That .deb installed by apt into a fresh Debian root (debootstrap, cached), and the installed
# program timing a reaction under the end-to-end harness (packaging/package-test.sh; as root).
package-test: package build
	$(MAKE) deps EXTRA_PACKAGES="debootstrap"
	$(SUDO) packaging/package-test.sh ubrin-test_$$(sed -n '1s/.*(\(.*\)).*/\1/p' debian/changelog)_$$(dpkg --print-architecture).deb $(BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
