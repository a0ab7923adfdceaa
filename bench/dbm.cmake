tessel_benchmark(dbm_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dbm_bench.cpp
  DEPS tessel_dbm tessel_bench_allocations tessel_bench_zones
)
