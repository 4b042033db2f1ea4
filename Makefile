# Thin wrapper over CMake: make, make run, make test, make install, make clean.
BUILD  := build
JOBS   := $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all deps configure run test test-asan bench fuzz install clean

all: deps configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@sh scripts/install-deps.sh

# The project's own builds treat warnings as errors; a plain CMake build does not.
configure:
	@grep -q '^ZENTA_WERROR:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null || \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTA_WERROR=ON

run: all
	@sh scripts/prepare-work.sh
	@cd work && PATH="$(CURDIR)/$(BUILD)/bin:$$PATH" "$(CURDIR)/$(BUILD)/bin/zenta"

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target solver_bench batch_bench tolerance_bench waveform_bench session_bench process_bench zentaplot_bench sensitivity_bench
	$(BUILD)/bin/solver_bench
	$(BUILD)/bin/batch_bench
	$(BUILD)/bin/waveform_bench
	$(BUILD)/bin/session_bench
	$(BUILD)/bin/process_bench
	$(BUILD)/bin/zentaplot_bench
	$(BUILD)/bin/tolerance_bench
	$(BUILD)/bin/sensitivity_bench

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	@grep -q '^ZENTA_WERROR:BOOL=ON' build-asan/CMakeCache.txt 2>/dev/null || \
	  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZENTA_SANITIZE=ON -DZENTA_WERROR=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS (default 60), seeded from the test fixtures.
FUZZ_SECONDS ?= 60
fuzz: all
	@sh scripts/install-deps.sh clang libclang-rt-14-dev
	FUZZ_SECONDS=$(FUZZ_SECONDS) sh scripts/fuzz.sh

# The programs, help files and manual pages under PREFIX (bin/, share/zenta/, share/man/).
install: all
	cmake --install $(BUILD) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-aarch64

# One worked example of examples/, run in build/examples/NAME: make example NAME=rc_lowpass
.PHONY: example
example: all
	@sh scripts/example.sh "$(NAME)"
