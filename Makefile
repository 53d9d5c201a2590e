# The two commands a newcomer needs: `make run` and `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: run test deps configure build sanitize bench fuzz screenshots package format clean \
        windows windows-test windows-installer

# Only the program itself: the test programs wait for `make test`.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target wispen
	./$(BUILD)/wispen

# Every test, then the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
test: build sanitize
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD)/sanitize && ctest --output-on-failure -j $(JOBS) -L unit

# The libraries and unit tests alone, built with the sanitizers in a tree of their own.
sanitize: deps
	cmake -S . -B $(BUILD)/sanitize -DCMAKE_BUILD_TYPE=Debug -DWISPEN_SANITIZE=ON -DWISPEN_UNIT_TESTS_ONLY=ON
	cmake --build $(BUILD)/sanitize -j $(JOBS)

# Which packages `deps` makes sure of: running needs the fewest, the tests and the benchmarks
# add their own tools (scripts/install-deps.sh lists them). A target's set also holds for the
# targets it depends on, so `make test` builds after installing the test set.
DEPS_SET ?= run
test fuzz screenshots package: DEPS_SET = test
bench: DEPS_SET = bench
windows windows-test windows-installer: DEPS_SET = windows

deps:
	./scripts/install-deps.sh $(DEPS_SET)

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# An open-ended search with every fuzz target for FUZZ_SECONDS (default 30) each, built with clang
# into $(BUILD)/fuzz; `make test` runs a short, repeatable one.
fuzz: deps
	FUZZ_BUILD=$(CURDIR)/$(BUILD)/fuzz FUZZ_SECONDS=$${FUZZ_SECONDS:-30} ./fuzz/run.sh

# Speed and memory against plain Qt windows doing the same work, in Release in build-bench; not part of
# `make test`. BENCH_IDLE_SECONDS=0 leaves out the minute-long idle measurement.
bench: deps
	./bench/run.sh

# The README's pictures of the real program on a virtual desktop, into docs/.
screenshots: build
	./scripts/screenshots.sh $(BUILD)/wispen docs

# A Debian package of the program in $(BUILD).
package: build
	cd $(BUILD) && cpack -G DEB

# Wispen for Windows, cross-built with MinGW-w64: Qt for Windows once from Debian's source
# package into ~/.cache/wispen, then the program, its unit tests and a portable folder in
# $(BUILD)/windows/Wispen. Not part of `make test`: building Qt takes half an hour.
WINDOWS_BUILD ?= $(BUILD)/windows
windows: deps
	./scripts/windows/build.sh $(WINDOWS_BUILD)

# The unit tests and the real program under Wine on a virtual display.
windows-test: windows
	./scripts/windows/test.sh $(WINDOWS_BUILD)

# Wispen-Setup-<version>.exe: a per-user installer made with NSIS.
windows-installer: windows
	./scripts/windows/installer.sh $(WINDOWS_BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
