# The commands of the README. Every target installs what is missing first.
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?=
# Rebuilds from a fresh clone stay cheap where ccache is installed.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: deps build test run demo sanitize sanitize-thread fuzz bench install clean

deps:
	@scripts/deps

build: deps
	@cmake -S . -B $(BUILD) -G Ninja $(LAUNCHER) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

run: build
	@scripts/run-app $(BUILD)

demo: build
	@scripts/demo $(BUILD)

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	@$(MAKE) test BUILD=build-sanitize CMAKE_FLAGS=-DTALVORIN_SANITIZE=ON

# The tests that need no window (engine, batch run, renderers, layout) under
# ThreadSanitizer.
sanitize-thread: deps
	@cmake -S . -B build-tsan -G Ninja $(LAUNCHER) $(CMAKE_FLAGS) -DTALVORIN_SANITIZE_THREAD=ON >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target headless_tests
	@cd build-tsan && ctest -L headless --output-on-failure -j $(JOBS) --timeout 600

# The libFuzzer targets in fuzz/, each run for FUZZ_SECONDS (default 60).
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/deps --fuzz
	@FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) scripts/fuzz

bench: build
	@scripts/deps --bench
	@bench/run-all $(BUILD)

# Installs under PREFIX (default /usr/local), staged below DESTDIR when given.
PREFIX ?= /usr/local
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) build-sanitize build-tsan build-fuzz out
