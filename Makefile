# Entry points. Each installs what is missing first (scripts/install-deps).
#   make run    build, install for the current user (~/.local, with the
#               noxasvp link handler) and start the console, signed in to a
#               simulated back end whose request launches the viewer into a
#               simulated agent
#   make test   build the test configuration (sanitizers on) and run every test
#   make bench  build optimised and run every benchmark
#   make fuzz   build the fuzz targets with clang and fuzz each for FUZZ_TIME
#               seconds (default 60); `make test` replays their seeds and
#               kept reproducers

JOBS ?= $(shell nproc)
BUILD ?= build

FUZZ_TIME ?= 60

.PHONY: deps run test bench fuzz fuzz-build clean

deps:
	scripts/install-deps

$(BUILD)/release/build.ninja: | deps
	cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFARLINK_BUILD_TESTS=OFF \
	  -DFARLINK_UNITY=ON

# The console runs against the development peer of tools/devpeer (a
# simulated back end, gateway and agent on loopback), which starts it with
# settings of its own; the viewer alone is
# `$(BUILD)/release/tools/devpeer/farlink-devpeer <viewer>` (never installed). The
# programs are first installed for the current user (~/.local), which makes
# the viewer the handler of noxasvp links for that user. SIGNIN=password
# signs in with an e-mail address and a password instead of single sign-on.
run: deps $(BUILD)/release/build.ninja
	cmake --build $(BUILD)/release -j $(JOBS) --target farlink-viewer farlink-console farlink-devpeer
	cmake --install $(BUILD)/release --prefix $(HOME)/.local
	SIGNIN=$(SIGNIN) scripts/run-console $(abspath $(BUILD)/release/tools/devpeer/farlink-devpeer) \
	  $(abspath $(BUILD)/release/apps/farlink-console/farlink-console) \
	  $(abspath $(BUILD)/release/apps/farlink-viewer/farlink-viewer)

# The test build keeps line tables only (-g1): sanitizer reports still name
# file and line, and it compiles about a quarter faster than full debug
# information. -Og compiles a third to a half faster than -O1 under the
# sanitizers; the tests take a little longer to run, far less than that.
# Libraries and test programs compile in batches of files, which parse the
# shared headers once per batch: much less time for a clean build. Names at
# file scope must therefore differ within one library or test program.
test: deps
	cmake -S . -B $(BUILD)/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFARLINK_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG="-Og -g1" \
	  -DFARLINK_UNITY=ON
	cmake --build $(BUILD)/test -j $(JOBS)
	scripts/run-tests $(BUILD)/test $(JOBS)

# The fuzz targets and their seeds; only the libraries they link are built.
FUZZ_BUILD ?= $(BUILD)/fuzz
FUZZ_FLAGS ?= -O1 -g

fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$(FUZZ_FLAGS)" -DFARLINK_FUZZ=ON -DFARLINK_BUILD_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz

fuzz: fuzz-build
	FUZZ_TIME=$(FUZZ_TIME) scripts/run-fuzz $(FUZZ_BUILD) $(JOBS)

bench: deps
	cmake -S . -B $(BUILD)/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DFARLINK_BUILD_TESTS=OFF -DFARLINK_BUILD_BENCH=ON
	cmake --build $(BUILD)/bench -j $(JOBS)
	scripts/run-benches $(BUILD)/bench

clean:
	rm -rf $(BUILD)
