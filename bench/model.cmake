tessel_benchmark(model_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/model_bench.cpp DEPS tessel_model)
