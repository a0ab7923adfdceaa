# Thin wrapper over CMake: the build logic lives in CMakeLists.txt.
JOBS ?= $(shell nproc)
SANITIZE_DIR := build/sanitize
RELEASE_DIR := build/release
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 60
CMAKE_FLAGS ?=

export ASAN_OPTIONS := detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS := halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS := exitcode=23

.PHONY: test run example deps sanitize release bench interpreter-cost fuzz clean

test: deps sanitize release
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)
	ctest --test-dir $(RELEASE_DIR) --output-on-failure -j $(JOBS)

deps:
	@./scripts/install-deps

# The benchmarks are built and run in the release configuration only.
sanitize:
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSEL_SANITIZE=ON \
	  -DTESSEL_BUILD_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)

release:
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(RELEASE_DIR) -j $(JOBS)

run: deps release
	@exec $(RELEASE_DIR)/server/tessel-server

# The session the README walks through: the example model, two queries.
example: deps release
	@$(RELEASE_DIR)/server/tessel-server < examples/fischer.session

bench: deps release
	@for b in $(RELEASE_DIR)/bench/*_bench; do [ -x "$$b" ] && "$$b"; done; true

# Machine instructions of the byte code's interpreter per byte-code
# instruction, counted in the release server on the sorting belt.
interpreter-cost: deps release
	@./scripts/install-deps valgrind python3 binutils
	@./scripts/interpreter-cost

# Fuzzes the parser for FUZZ_SECONDS per part code, then the XML model reader and
# whole protocol sessions for FUZZ_SECONDS each, with libFuzzer (clang); the corpus
# grows in fuzz-corpus/, and a crash stops the run and leaves its input there.
fuzz:
	@./scripts/install-deps clang libclang-rt-14-dev
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DTESSEL_FUZZ=ON -DTESSEL_SANITIZE=ON -DTESSEL_BUILD_TESTS=OFF -DTESSEL_BUILD_BENCHMARKS=OFF \
	  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
	cmake --build $(FUZZ_DIR) --target parser_fuzz xml_reader_fuzz session_fuzz -j $(JOBS)
	@for part in 0 1 2 3 4 5 6 7 8 9 10 11 12; do \
	  mkdir -p fuzz-corpus/parser-$$part; \
	  echo "fuzzing part $$part for $(FUZZ_SECONDS) s"; \
	  TESSEL_FUZZ_PART=$$part $(FUZZ_DIR)/model/parser/fuzz/parser_fuzz \
	    -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -dict=model/parser/fuzz/parser.dict -artifact_prefix=fuzz-corpus/ \
	    fuzz-corpus/parser-$$part model/parser/fuzz/seeds || exit 1; \
	done
	@mkdir -p fuzz-corpus/xml-reader
	@echo "fuzzing the XML model reader for $(FUZZ_SECONDS) s"
	$(FUZZ_DIR)/model/parser/fuzz/xml_reader_fuzz -max_total_time=$(FUZZ_SECONDS) \
	  -print_final_stats=1 -dict=model/parser/fuzz/xml.dict -artifact_prefix=fuzz-corpus/ \
	  fuzz-corpus/xml-reader model/parser/fuzz/xml_seeds
	@mkdir -p fuzz-corpus/server-session
	@echo "fuzzing protocol sessions for $(FUZZ_SECONDS) s"
	$(FUZZ_DIR)/server/fuzz/session_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=30 \
	  -print_final_stats=1 -dict=server/fuzz/session.dict -artifact_prefix=fuzz-corpus/ \
	  fuzz-corpus/server-session server/fuzz/seeds

clean:
	rm -rf build
