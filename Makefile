# Two entry points: `make run` builds and starts the program, `make test` builds and runs every
# test. Both first install whatever Debian packages are missing.

BUILD    ?= build
TYPE     ?= RelWithDebInfo
SANITIZE ?=
WERROR   ?= OFF
JOBS     ?= $(shell nproc)

PACKAGES := cmake ninja-build g++ pkg-config make \
	qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-qpa-plugins libgl-dev libpulse-dev libxcb1-dev \
	fonts-dejavu-core fonts-liberation2 xvfb xauth openbox xdotool x11-utils weston xwayland \
	pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus libpipewire-0.3-dev \
	imagemagick orca at-spi2-core python3-pyatspi speech-dispatcher speech-dispatcher-espeak-ng \
	desktop-file-utils appstream python3 clang clang-format libclang-rt-14-dev

# Only the benchmarks' robot and their naive baseline build need these.
BENCH_PACKAGES := libxtst-dev qt6-multimedia-dev
BENCH_BUILD ?= build-bench

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps configure build run test bench fuzz format clean

deps:
	@missing=""; for p in $(PACKAGES) $(EXTRA_PACKAGES); do \
		dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
		echo "Installing:$$missing"; \
		$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
		$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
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

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
