# Two entry points: `make run` and `make check`. Both install what is missing first.
SHELL := /bin/bash
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
# Developer builds let WebDriver drive the windows for the end-to-end tests;
# release builds leave OBELIN_TEST_AUTOMATION off.
CMAKE_FLAGS ?= -G Ninja -DOBELIN_TEST_AUTOMATION=ON
JOBS ?= $(shell nproc)

.PHONY: deps build run check check-sanitize check-all format

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	bash scripts/run.sh $(BUILD)

# The native suites again under AddressSanitizer and UndefinedBehaviorSanitizer
# (no desktop shell: the toolkit's own leaks would drown ours).
check-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOBELIN_SANITIZE=ON \
	  -DOBELIN_BUILD_DESKTOP=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Every suite: native, server, web and end to end. CTest's summary comes last.
check: build check-sanitize
	cd $(BUILD) && ctest --output-on-failure

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i
