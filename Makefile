# Entry points. Each installs what is missing first (scripts/install-deps).
#   make run    build and start the viewer, in a session with a simulated peer
#   make test   build the test configuration (sanitizers on) and run every test
#   make bench  build optimised and run every benchmark

JOBS ?= $(shell nproc)
BUILD ?= build

.PHONY: deps run test bench clean

deps:
	scripts/install-deps

$(BUILD)/release/build.ninja: | deps
	cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFARLINK_BUILD_TESTS=OFF

# The viewer runs a session with the development peer of tools/devpeer (a
# simulated back end, gateway and agent on loopback), which starts it.
run: deps $(BUILD)/release/build.ninja
	cmake --build $(BUILD)/release -j $(JOBS) --target farlink-viewer farlink-console farlink-devpeer
	scripts/run-viewer $(BUILD)/release/tools/devpeer/farlink-devpeer $(BUILD)/release/apps/farlink-viewer/farlink-viewer

test: deps
	cmake -S . -B $(BUILD)/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFARLINK_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"
	cmake --build $(BUILD)/test -j $(JOBS)
	scripts/run-tests $(BUILD)/test $(JOBS)

bench: deps
	cmake -S . -B $(BUILD)/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DFARLINK_BUILD_TESTS=OFF -DFARLINK_BUILD_BENCH=ON
	cmake --build $(BUILD)/bench -j $(JOBS)
	scripts/run-benches $(BUILD)/bench

clean:
	rm -rf $(BUILD)
