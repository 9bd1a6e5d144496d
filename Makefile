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
CTEST_ARGS ?= --output-on-failure --parallel 4
# ctest runs from the build directory (--test-dir is CMake 3.20), and a
# run that finds no test is a failure, never a pass.
ctest = ctest --no-tests=error -C $(CONFIG) $(CTEST_ARGS)
MAKEFLAGS += --no-print-directory

# The Windows build inside the main one; clang-tidy reads its compile
# database, and is told where the cross compiler keeps its own headers.
CROSS_DIR = $(BUILD_DIR)/windows
mingw_headers = $(shell i686-w64-mingw32-g++ -xc++ -E -v /dev/null 2>&1 | \
    sed -n 's/^ \(\/[^ ]*\)$$/--extra-arg=-isystem\1/p')

SOURCES = $(wildcard solver/*.cpp solver/*.h tests/*.cpp tests/*.h \
    tests/windows/*.c bench/*.c)

.PHONY: build configure run test windows test-windows sanitize bench lint \
    po package clean help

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
	@echo 'make lint         clang-format, cppcheck, clang-tidy, the manual'
	@echo 'make bench        what a run costs, against a floor program'
	@echo 'make po           the translations brought up to date'
	@echo 'make package      the .deb files, the Windows zip, SHA256SUMS'
	@echo 'make clean        remove the build directories and dist/'

# The configure step leaves the reason in tests-missing when it built no
# test.
test: build
	@if [ -f "$(BUILD_DIR)/tests-missing" ]; then \
	    echo "make test: $$(cat "$(BUILD_DIR)/tests-missing")" >&2; exit 1; fi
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
sanitize:
	cmake -S . -B "$(SANITIZE_DIR)" -DCMAKE_BUILD_TYPE=Debug \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	    "-DCMAKE_C_FLAGS=$(SANITIZERS) -fno-omit-frame-pointer" \
	    "-DCMAKE_CXX_FLAGS=$(SANITIZERS) -fno-omit-frame-pointer" \
	    "-DCMAKE_EXE_LINKER_FLAGS=$(SANITIZERS)" $(CMAKE_ARGS)
	cmake --build "$(SANITIZE_DIR)" --parallel --config $(CONFIG)
	cd "$(SANITIZE_DIR)" && $(ctest)

# The catalogue template, from the texts to translate in the files of
# po/POTFILES.in, and every catalogue of po/LINGUAS brought up to date with
# it: run after changing one of those texts. The template is rewritten
# only when more than its date would change, and names files but not
# lines, so that nothing changes when no text did. Its copyright line is
# LICENSE's.
PROJECT_VERSION = $(shell sed -n 's/^project.solver VERSION \([^ ]*\) .*/\1/p' \
    CMakeLists.txt)
COPYRIGHT = $(shell sed -n 's/^Copyright (c) //p' LICENSE)
po:
	xgettext --from-code=UTF-8 --keyword=N_ --add-comments=TRANSLATORS: \
	    --add-location=file --package-name=solver \
	    --package-version=$(PROJECT_VERSION) \
	    --msgid-bugs-address=solver@example.org \
	    --files-from=po/POTFILES.in -o po/solver.pot.new
	sed -i -e '1s/.*/# The texts of solver to translate: its prompt, menu entry and metainfo./' \
	    -e 's/^# Copyright (C) YEAR .*/# Copyright (C) $(COPYRIGHT)/' \
	    -e '/^# FIRST AUTHOR/d' po/solver.pot.new
	if [ -f po/solver.pot ] && diff -I '^"POT-Creation-Date:' po/solver.pot \
	    po/solver.pot.new >/dev/null; then rm po/solver.pot.new; \
	else mv po/solver.pot.new po/solver.pot; fi
	for language in $$(sed '/^#/d' po/LINGUAS); do \
	    msgmerge --quiet --update --backup=none --add-location=file \
	        "po/$$language.po" po/solver.pot || exit 1; done

# clang-format on every source, the tests' and the benchmark's included;
# cppcheck and clang-tidy on the program's; and a lint of the manual.
lint: configure
	clang-format --dry-run --Werror $(SOURCES)
	cppcheck --enable=warning,style,performance,portability \
	    --error-exitcode=1 --quiet solver/
	clang-tidy --quiet -p "$(BUILD_DIR)" solver/main.cpp solver/prompt.cpp \
	    solver/console_hold_posix.cpp solver/read_key.cpp
	@if [ -f "$(CROSS_DIR)/compile_commands.json" ]; then \
	    echo clang-tidy solver/console_hold_windows.cpp; \
	    clang-tidy --quiet -p "$(CROSS_DIR)" $(mingw_headers) \
	        solver/console_hold_windows.cpp; \
	fi
	mandoc -T lint -W warning man/solver.1
	groff -mandoc -ww -z man/solver.1

# The release: a Debian package (with its debug symbols, .buildinfo and
# .changes) and a Windows zip in dist/, with their SHA256SUMS, built from
# the tracked files. Every time in them is the changelog's, and no build
# path gets in, so two builds of one version give the same bytes from any
# checkout. They are built in a folder of their own under /tmp, whose path
# has no space: dpkg-buildflags leaves its path-prefix map out for a path
# with one, and the build path would get into the package. The zip's
# entries have fixed times and modes and come in a fixed order, with no
# extra fields (-X), which would carry the times of the build.
VERSION = $(shell dpkg-parsechangelog -SVersion)
SOURCE_DATE_EPOCH ?= $(shell dpkg-parsechangelog -STimestamp)
export SOURCE_DATE_EPOCH
ZIP_NAME = solver-$(VERSION)-win32
DEBS = solver_$(VERSION)_*.deb solver-dbgsym_$(VERSION)_*.deb
RELEASE = $(DEBS) solver_$(VERSION)_*.buildinfo solver_$(VERSION)_*.changes

package:
	@git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { \
	    echo "make package: needs a git checkout, for the files it tracks" >&2; \
	    exit 1; }
	@mkdir -p "$(DIST_DIR)"
	@set -eu; \
	dist=$$(cd "$(DIST_DIR)" && pwd); \
	work=$$(mktemp -d /tmp/solver-package.XXXXXX); \
	trap 'rm -rf "$$work"' EXIT; \
	set -x; \
	mkdir "$$work/solver"; \
	git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$$work/solver"; \
	(cd "$$work/solver" && dpkg-buildpackage -us -uc -b); \
	(cd "$$work" && cp $(RELEASE) "$$dist/"); \
	cmake -S "$$work/solver" -B "$$work/build" -DBUILD_TESTING=OFF; \
	cmake --build "$$work/build" --target solver_windows; \
	cmake --install "$$work/build/windows" --strip --prefix "$$work/windows"; \
	zipped="$$work/zip/$(ZIP_NAME)"; \
	mkdir -p "$$zipped"; \
	cp "$$work/windows/bin/solver.exe" "$$work/windows/README.txt" \
	    "$$work/windows/LICENSE.txt" "$$zipped/"; \
	chmod 644 "$$zipped"/*; \
	touch -d @$(SOURCE_DATE_EPOCH) "$$zipped"/*; \
	rm -f "$$dist/$(ZIP_NAME).zip"; \
	(cd "$$work/zip" && TZ=UTC0 zip -q -X -D "$$dist/$(ZIP_NAME).zip" \
	    $(ZIP_NAME)/solver.exe $(ZIP_NAME)/README.txt \
	    $(ZIP_NAME)/LICENSE.txt); \
	(cd "$$dist" && sha256sum $(DEBS) $(ZIP_NAME).zip >SHA256SUMS)
	@ls -l "$(DIST_DIR)"

clean:
	rm -rf "$(BUILD_DIR)" "$(SANITIZE_DIR)" "$(DIST_DIR)"
