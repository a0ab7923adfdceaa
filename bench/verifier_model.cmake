tessel_benchmark(verifier_model_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/verifier_model_bench.cpp
  DEPS tessel_verifier_model tessel_bench_allocations
)
