tessel_benchmark(cdd_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cdd_bench.cpp
  DEPS tessel_cdd tessel_bench_allocations tessel_bench_zones
)
