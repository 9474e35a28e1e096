# Thin wrapper over CMake/Ninja so that every command installs what it needs first.
JOBS ?= $(shell nproc)
BUILD := build
SANITIZE_BUILD := build-sanitize
FUZZ_BUILD := build-fuzz
# Seconds each fuzz target runs (make fuzz); FUZZ_TARGETS picks targets.
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 3

.PHONY: all deps configure build test test-sanitize fuzz-build fuzz fuzz-smoke demo bench clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@ninja -C $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DAPPCRADLE_SANITIZE=ON -DAPPCRADLE_BENCH=OFF >/dev/null
	@ninja -C $(SANITIZE_BUILD) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# libFuzzer targets (fuzz/): clang with ASan + UBSan in a build folder of
# their own; crashes land in build-fuzz/crashes/<target>/.
fuzz-build: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DAPPCRADLE_FUZZ=ON -DCMAKE_BUILD_TYPE=Fuzz \
	  -DCMAKE_C_FLAGS_FUZZ="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_FUZZ="-O1 -gline-tables-only" >/dev/null
	@ninja -C $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-build
	@scripts/fuzz $(FUZZ_SECONDS)

fuzz-smoke: fuzz-build
	@scripts/fuzz $(FUZZ_SMOKE_SECONDS) smoke

demo: build
	@scripts/run-demo

bench: build
	@scripts/run-benchmarks $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
