# Entry points; each one installs what is missing, then builds.
BUILD_DIR ?= build
DEMO_DIR ?= demo-out
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build demo test clean

all: build

deps:
	sh scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

demo: build
	sh scripts/demo $(BUILD_DIR) $(DEMO_DIR)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(DEMO_DIR)

# The whole suite, the tracker included, under AddressSanitizer and UndefinedBehaviorSanitizer
# in a build folder of its own. A report aborts the program: a signal, which no test takes
# for an expected exit status. Leaks that system libraries keep until exit are suppressed
# by library name; our own are not. OpenCV's camera back-end for gphoto2, which a path that
# no file back-end opens falls through to, is switched off: its leaks could only be told
# apart with the slow unwinder, which cost over a second of start-up in every test
# process. A smaller quarantine keeps freed memory from swamping the memory test's measure.
SANITIZE_DIR ?= build-sanitize
SANITIZE_ENV = ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:quarantine_size_mb=32 \
	OPENCV_VIDEOIO_PRIORITY_GPHOTO2=0 \
	UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan-suppressions.txt:print_suppressions=0

.PHONY: test-sanitize
# -O1 with line tables only: the optimisation the sanitizers are made for, reports still
# name file and line, and it compiles in half the time of -O2 with full debug information.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBALL_TRACKER_SANITIZE=ON \
		-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)

# libFuzzer over the settings reader and conversion, seeded with fuzz/corpus; inputs it
# finds go to $(FUZZ_DIR)/corpus, a failing one to $(FUZZ_DIR)/crash-*.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_ENV = ASAN_OPTIONS=halt_on_error=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1

.PHONY: fuzz
fuzz:
	sh scripts/install-deps clang libclang-rt-dev
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DBALL_TRACKER_FUZZ=ON -DBALL_TRACKER_TESTS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target settings_fuzz
	mkdir -p $(FUZZ_DIR)/corpus
	cd $(FUZZ_DIR) && $(FUZZ_ENV) fuzz/settings_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
		-artifact_prefix=$(CURDIR)/$(FUZZ_DIR)/ corpus $(CURDIR)/fuzz/corpus

# Speed and memory side by side: decoding alone, the naive loop and the tracker, whole
# runs over generated clips; clips, run folders and the table go to $(BENCH_DIR).
BENCH_DIR ?= bench-out

.PHONY: bench
bench: build
	$(BUILD_DIR)/bench/bench-run $(BENCH_DIR)

# The learned detector trained from scratch on the CPU: generated scenes, and half of the
# labelled clips when they are there; writes models/detector.onnx and its hash. torch, onnx
# and OpenCV's Python module are needed here only, so this target installs them itself.
.PHONY: train
train: build
	sh scripts/install-deps python3-torch python3-onnx python3-opencv
	sh scripts/train $(BUILD_DIR) $(EVAL_CLIPS)

# Both tracking modes against hand-checked labels: precision, recall, F1 and run time per
# clip and overall. Not part of `make test`: the clips live outside the project.
EVAL_CLIPS ?= ../shared/clips
# A file of name=value lines of follow mode's tuning to try, e.g. FOLLOW_OPTIONS=try.txt.
FOLLOW_OPTIONS ?=

.PHONY: evaluate
evaluate: build
	sh scripts/evaluate $(BUILD_DIR) $(EVAL_CLIPS) $(FOLLOW_OPTIONS)
