tessel_benchmark(typechecker_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/typechecker_bench.cpp
  DEPS tessel_typechecker)
