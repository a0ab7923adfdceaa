# Thin wrapper over CMake: the build logic lives in CMakeLists.txt.
JOBS ?= $(shell nproc)
SANITIZE_DIR := build/sanitize
RELEASE_DIR := build/release
CMAKE_FLAGS ?=

export ASAN_OPTIONS := detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS := halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS := exitcode=23

.PHONY: test run deps sanitize release bench fuzz clean

test: deps sanitize release
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)
	ctest --test-dir $(RELEASE_DIR) --output-on-failure -j $(JOBS)

deps:
	@./scripts/install-deps

sanitize:
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSEL_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)

release:
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(RELEASE_DIR) -j $(JOBS)

run: deps release
	@if [ -x $(RELEASE_DIR)/server/tessel-server ]; then \
	  exec $(RELEASE_DIR)/server/tessel-server; \
	else \
	  echo "tessel-server is not built yet: the command loop does not exist"; \
	fi

bench: deps release
	@for b in $(RELEASE_DIR)/bench/*_bench; do [ -x "$$b" ] && "$$b"; done; true

clean:
	rm -rf build
