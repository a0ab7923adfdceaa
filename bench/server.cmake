tessel_benchmark(server_bench
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/server_bench.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/classic_models.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/diagonal_and_priority_models.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/least_cost_models.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/small_models.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/unbounded_counter_models.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/whole_search.cpp
    ${PROJECT_SOURCE_DIR}/tests/server/server_process.cpp
  DEPS tessel_server
)
# Whole sessions run the built server as a client would.
target_compile_definitions(server_bench PRIVATE
  TESSEL_SERVER_PATH="$<TARGET_FILE:tessel-server>")
add_dependencies(server_bench tessel-server)

# The belt's session as text, for counting the interpreter's instructions
# in any server (scripts/interpreter-cost).
add_executable(belt_session
  ${CMAKE_CURRENT_SOURCE_DIR}/belt_session.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/classic_models.cpp)
target_include_directories(belt_session PRIVATE ${PROJECT_SOURCE_DIR})
