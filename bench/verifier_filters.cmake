tessel_benchmark(verifier_filters_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/verifier_filters_bench.cpp
  DEPS tessel_verifier_filters tessel_bench_allocations
)
