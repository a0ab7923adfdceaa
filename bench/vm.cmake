tessel_benchmark(vm_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vm_bench.cpp
  DEPS tessel_verifier_compiler tessel_bench_allocations
)
