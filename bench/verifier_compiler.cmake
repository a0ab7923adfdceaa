tessel_benchmark(verifier_compiler_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/verifier_compiler_bench.cpp
  DEPS tessel_verifier_compiler tessel_typechecker tessel_bench_allocations
)
