# tessel_library(<name> SOURCES <files...> [DEPS <targets...>])
#   A static library rooted at the source tree, so headers are included as
#   "folder/header.h" everywhere.
function(tessel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  if(TESSEL_LTO_SERVER)
    target_compile_options(${name} PRIVATE ${TESSEL_LTO_COMPILE_OPTIONS})
  endif()
endfunction()

# tessel_test(<name> SOURCES <files...> [DEPS <targets...>])
#   A GoogleTest executable whose cases are registered with CTest one by one.
function(tessel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  # Listing the tests starts a sanitizer binary, which a loaded machine makes
  # slow; a listing that times out fails the build.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 600
    PROPERTIES ENVIRONMENT "TESSEL_BUILD_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# tessel_benchmark(<name> SOURCES <files...> [DEPS <targets...>])
#   A Google Benchmark executable; built with everything, never run by CTest.
function(tessel_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
