tessel_benchmark(server_bench
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/server_bench.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/classic_models.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/diagonal_and_priority_models.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/whole_search.cpp
  DEPS tessel_server
)
