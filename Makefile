# A thin wrapper over CMake: `make run` and `make test` are all a newcomer
# needs. Extra configure options go in CMAKE_ARGS.

BUILD_DIR ?= build
WINDOWS_DIR ?= build-windows
CMAKE_ARGS ?=
CTEST_ARGS ?= --output-on-failure --parallel 4

.PHONY: build run test windows test-windows clean

build:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_ARGS)
	cmake --build $(BUILD_DIR) --parallel

run: build
	$(BUILD_DIR)/solver/solver

test: build
	ctest --test-dir $(BUILD_DIR) $(CTEST_ARGS)

windows:
	cmake -S . -B $(WINDOWS_DIR) \
	    -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake $(CMAKE_ARGS)
	cmake --build $(WINDOWS_DIR) --target solver
	@echo "$(CURDIR)/$(WINDOWS_DIR)/solver/solver.exe"

test-windows: build
	ctest --test-dir $(BUILD_DIR) $(CTEST_ARGS) --label-regex windows

clean:
	rm -rf $(BUILD_DIR) $(WINDOWS_DIR)
