tessel_benchmark(model_reader_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/model_reader_bench.cpp
  DEPS tessel_parser)
