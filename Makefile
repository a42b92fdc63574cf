# Two entry points: `make run` and `make check`. Both install what is missing first.
# The builds themselves are the presets of CMakePresets.json (dev, sanitize, release).
SHELL := /bin/bash
BUILD := build
SANITIZE_BUILD := build-sanitize
# Extra -D options for the configure step, e.g. CMAKE_FLAGS=-DOBELIN_BUILD_BENCH=OFF.
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
# Debian's clang-format (version 14) with the repository's .clang-format.
CLANG_FORMAT ?= clang-format

.PHONY: deps build run check check-sanitize format format-check

deps:
	bash scripts/install-deps.sh

# Developer builds let WebDriver drive the windows for the end-to-end tests;
# release builds (`cmake --preset release`) leave OBELIN_TEST_AUTOMATION off.
build: deps
	cmake --preset dev $(CMAKE_FLAGS)
	cmake --build --preset dev -j $(JOBS)

run: build
	bash scripts/run.sh $(BUILD)

# The native suites again under AddressSanitizer and UndefinedBehaviorSanitizer
# (no desktop shell: the toolkit's own leaks would drown ours).
check-sanitize: deps
	cmake --preset sanitize $(CMAKE_FLAGS)
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

# Every suite: format, native, server, web and end to end. CTest's summary comes last.
check: format-check build check-sanitize
	ctest --preset dev

format:
	git ls-files '*.cpp' '*.h' | xargs $(CLANG_FORMAT) -i
	cd web && npx prettier --write .

format-check: deps
	git ls-files '*.cpp' '*.h' | xargs $(CLANG_FORMAT) --dry-run -Werror
