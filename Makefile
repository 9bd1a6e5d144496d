# A thin wrapper over CMake: `make run` and `make test` are all a newcomer
# needs, and plain `make` builds. Extra configure options go in
# CMAKE_ARGS. GNU make only: on the BSDs and illumos, run it as gmake.
# Every path is quoted, so that a checkout may live in a folder whose name
# has a space in it.

BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
DIST_DIR ?= dist
SANITIZERS = -fsanitize=address,undefined -fno-sanitize-recover=all
CMAKE_ARGS ?=
# The configuration that multi-configuration generators build and test;
# single-configuration ones build CMAKE_BUILD_TYPE, Release by default.
CONFIG ?= Release
# Sixteen tests at once: the suite waits more than it computes, and bears
# that many on a busy two-CPU builder (HACKING.md, "Tests").
CTEST_ARGS ?= --output-on-failure --parallel 16
# ctest runs from the build directory (--test-dir is CMake 3.20), and a
# run that finds no test is a failure, never a pass.
ctest = ctest --no-tests=error -C $(CONFIG) $(CTEST_ARGS)
MAKEFLAGS += --no-print-directory

# The Windows build inside the main one; clang-tidy reads its compile
# database, and is told where the cross compiler keeps its own headers.
CROSS_DIR = $(BUILD_DIR)/windows
mingw_headers = $(shell i686-w64-mingw32-g++ -xc++ -E -v /dev/null 2>&1 | \
    sed -n 's/^ \(\/[^ ]*\)$$/--extra-arg=-isystem\1/p')

SOURCES = $(wildcard solver/*.cpp solver/*.h tests/*.cpp tests/*.h tests/*.c \
    tests/windows/*.c bench/*.c)
# The program's sources but Windows' own, which clang-tidy reads through
# the cross build's compile database.
POSIX_SOURCES = $(filter-out solver/console_hold_windows.cpp, \
    $(wildcard solver/*.cpp))

.PHONY: build configure run test windows test-windows sanitize \
    sanitize-configure fuzz bench lint po new-version package clean help

build: configure
	cmake --build "$(BUILD_DIR)" --parallel --config $(CONFIG)

configure:
	cmake -S . -B "$(BUILD_DIR)" $(CMAKE_ARGS)

run: configure
	cmake --build "$(BUILD_DIR)" --parallel --config $(CONFIG) --target solver
	"$(BUILD_DIR)/solver/solver"

help:
	@echo 'make              build the program and the tests'
	@echo 'make run          build the program and run it'
	@echo 'make test         build, then run every test'
	@echo 'make windows      cross-build solver.exe for 32-bit Windows'
	@echo 'make test-windows run the tests of the .exe under Wine alone'
	@echo 'make sanitize     every test again under ASan and UBSan'
	@echo 'make fuzz         fuzz the key parser (FUZZ_SECONDS, default 600)'
	@echo 'make lint         clang-format, cppcheck, clang-tidy, the manual'
	@echo 'make bench        what a run costs, against a floor program'
	@echo 'make po           the translations brought up to date'
	@echo 'make new-version VERSION=X.Y  begin a new version'
	@echo 'make package      the release: .deb files, Windows zip, source tarball'
	@echo 'make clean        remove the build directories and dist/'

test: build
	cd "$(BUILD_DIR)" && $(ctest)

windows: configure
	cmake --build "$(BUILD_DIR)" --config $(CONFIG) --target solver_windows
	@echo "$(CURDIR)/$(CROSS_DIR)/solver/solver.exe"

test-windows: build
	cd "$(BUILD_DIR)" && $(ctest) --label-regex windows

bench: configure
	cmake --build "$(BUILD_DIR)" --config $(CONFIG) --target bench

# Every test again, with the program and the tests built by clang under
# AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: sanitize-configure
	cmake --build "$(SANITIZE_DIR)" --parallel --config $(CONFIG)
	cd "$(SANITIZE_DIR)" && $(ctest)

sanitize-configure:
	cmake -S . -B "$(SANITIZE_DIR)" -DCMAKE_BUILD_TYPE=Debug \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	    "-DCMAKE_C_FLAGS=$(SANITIZERS) -fno-omit-frame-pointer" \
	    "-DCMAKE_CXX_FLAGS=$(SANITIZERS) -fno-omit-frame-pointer" \
	    "-DCMAKE_EXE_LINKER_FLAGS=$(SANITIZERS)" $(CMAKE_ARGS)

# The key parser's fuzz target, in the sanitizers' build, for FUZZ_SECONDS
# from a random seed, its corpus kept between runs; the crashing input, if
# any, is written beside it.
FUZZ_SECONDS ?= 600
fuzz: sanitize-configure
	cmake --build "$(SANITIZE_DIR)" --target key_parser_fuzz
	mkdir -p "$(SANITIZE_DIR)/fuzz-corpus"
	"$(SANITIZE_DIR)/tests/key_parser_fuzz" -max_total_time=$(FUZZ_SECONDS) \
	    -artifact_prefix="$(SANITIZE_DIR)/" "$(SANITIZE_DIR)/fuzz-corpus"

po:
	sh scripts/update-po.sh

# The version set in CMakeLists.txt and written where a convention asks.
new-version:
	sh scripts/new-version.sh "$(VERSION)"

# clang-format on every source, the tests' and the benchmark's included;
# cppcheck and clang-tidy on the program's; and a lint of the manual.
lint: configure
	clang-format --dry-run --Werror $(SOURCES)
	cppcheck --enable=warning,style,performance,portability \
	    --error-exitcode=1 --quiet solver/
	clang-tidy --quiet -p "$(BUILD_DIR)" $(POSIX_SOURCES)
	@if [ -f "$(CROSS_DIR)/compile_commands.json" ]; then \
	    echo clang-tidy solver/console_hold_windows.cpp; \
	    clang-tidy --quiet -p "$(CROSS_DIR)" $(mingw_headers) \
	        solver/console_hold_windows.cpp; \
	fi
	mandoc -T lint -W warning man/solver.1
	groff -mandoc -ww -z man/solver.1

package:
	sh scripts/release.sh "$(DIST_DIR)"

clean:
	rm -rf "$(BUILD_DIR)" "$(SANITIZE_DIR)" "$(DIST_DIR)"
