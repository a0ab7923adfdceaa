tessel_benchmark(storage_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/storage_bench.cpp
  DEPS tessel_verifier_storage tessel_bench_allocations
)
