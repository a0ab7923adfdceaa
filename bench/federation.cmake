tessel_benchmark(federation_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/federation_bench.cpp
  DEPS tessel_dbm tessel_bench_allocations tessel_bench_zones
)
