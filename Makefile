# Two commands for a fresh Debian machine: `make run` and `make test`.
# Both install the Debian packages that are missing, then configure and build.

BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# -noreset: a server that resets when its last client leaves refuses the test
# that connects at that moment ("cannot initialise the window system").
XVFB = xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96 -noreset"

.PHONY: all deps configure build run test e2e soak package bench bench-micro fuzz install clean

all: build

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

# The app on the simulated instrument, whose control socket vantor-simctl talks to.
run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: no display to open the window on (DISPLAY is not set)." >&2; \
	  echo "Run it from a desktop session, or headless with: xvfb-run -a make run" >&2; \
	  exit 1; \
	fi
	VANTOR_SIM_CONTROL=$${VANTOR_SIM_CONTROL:-$${XDG_RUNTIME_DIR:-/tmp}/vantor-sim.sock} $(BUILD)/src/vantor

# The whole suite under a private X server at 96 dpi.
test: build
	$(XVFB) ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# Only the user's journeys through the real program (each starts its own X server).
e2e: build
	ctest --test-dir $(BUILD) --output-on-failure -L e2e

# The fault soak: the real program through a long series of random events
# (faults, firmware updates, control changes, restarts). The seed is printed;
# SOAK_SEED=N replays a run, SOAK_EVENTS=N sets its length.
SOAK_EVENTS ?= 2000
SOAK_SEED ?=
soak: configure
	@cmake --build $(BUILD) -j$(JOBS) --target vantor
	/usr/bin/python3 tests/e2e/soak.py --vantor $(BUILD)/src/vantor --artifacts $(BUILD)/soak \
	  --events $(SOAK_EVENTS) $(if $(SOAK_SEED),--seed $(SOAK_SEED))

# The Debian package, in $(BUILD).
package: build
	cmake --build $(BUILD) --target package

# One table of the front end's figures, measured on the running program in a
# Release build of its own, beside the newest run kept in bench/results.
# Reports, never fails on a missed target. About 45 minutes on a busy machine
# (11 of them the RSS runs, 6 the instruction counts); BENCH_QUICK=1 takes
# about 17 (3 of them the counts), and
# BENCH_RSS_MINUTES, BENCH_RUNS, BENCH_WINDOW_S, BENCH_SETTLE_S tune it;
# BENCH_ARGS="--baseline bench/results/before.json" shows other figures beside;
# BENCH_ONLY=cpu200us_uart,uart_delta measures those rows alone (the JSON's keys);
# BENCH_COUNTS=0 leaves out the instruction counts, BENCH_COUNTS=only makes
# nothing else; BENCH_LP_THREADS=N runs the program with LP_NUM_THREADS=N.
BENCH_BUILD ?= build-release
bench: deps
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DVANTOR_BUILD_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BENCH_BUILD) -j$(JOBS) --target vantor vantor_app_bench
	BENCH_QUICK=$(BENCH_QUICK) BENCH_RSS_MINUTES=$(BENCH_RSS_MINUTES) BENCH_COUNTS=$(BENCH_COUNTS) \
	  BENCH_LP_THREADS=$(BENCH_LP_THREADS) /usr/bin/python3 bench/frontEndBench.py --build $(BENCH_BUILD) $(BENCH_ARGS)

# Every Google Benchmark program of the build, one after another.
bench-micro: build
	$(XVFB) bash tools/run-benchmarks.sh $(BUILD)

# Every fuzzer for FUZZ_SECONDS, in a clang build of its own with ASan and
# UBSan; new inputs stay in $(FUZZ_BUILD)/fuzz-corpus, crashes in fuzz-artifacts.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_BUILD_FUZZERS=ON \
	  -DVANTOR_BUILD_APP=OFF -DVANTOR_BUILD_TESTS=OFF -DVANTOR_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j$(JOBS)
	bash tools/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD)
