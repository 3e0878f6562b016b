# SPDX-License-Identifier: GPL-3.0-or-later
# Two entry points: `make run` builds and starts the program, `make test` builds and runs every
# test. Both first install whatever Debian packages are missing.

BUILD    ?= build
TYPE     ?= RelWithDebInfo
SANITIZE ?=
WERROR   ?= OFF
JOBS     ?= $(shell nproc)

PACKAGES := cmake ninja-build g++ pkg-config make \
	qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-qpa-plugins libgl-dev libpulse-dev libxcb1-dev \
	fonts-dejavu-core fonts-liberation2 xvfb xauth openbox xdotool wmctrl x11-utils weston xwayland \
	pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus libpipewire-0.3-dev \
	imagemagick qt6-translations-l10n \
	mutter kwin-x11 kwin-wayland breeze \
	orca at-spi2-core python3-pyatspi speech-dispatcher speech-dispatcher-espeak-ng \
	desktop-file-utils appstream python3 clang clang-format libclang-rt-14-dev

# Only the benchmarks' robot and their naive baseline build need these.
BENCH_PACKAGES := libxtst-dev qt6-multimedia-dev
BENCH_BUILD ?= build-bench

# `make package` builds the Debian package with these (debian/ holds its recipe).
PACKAGE_TOOLS := build-essential debhelper dpkg-dev lintian
PACKAGE_BUILD ?= build-deb

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps configure build run test bench fuzz format clean package package-test

# The sound servers' packages enable themselves for every user's next session:
# tools/keep-user-units.sh puts the systemd user units back as they were.
deps:
	@missing=""; for p in $(PACKAGES) $(EXTRA_PACKAGES); do \
		dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
		echo "Installing:$$missing"; \
		$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
		$(SUDO) tools/keep-user-units.sh env DEBIAN_FRONTEND=noninteractive \
			apt-get install -y -q --no-install-recommends $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) \
		-DUBRIN_WERROR=$(WERROR) -DUBRIN_SANITIZE=$(SANITIZE)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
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
	lintian --fail-on error,warning --pedantic --info --display-experimental $(PACKAGE_BUILD)/ubrin-test_*.deb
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
