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
  tessel_test_groups(${name} ENVIRONMENT "TESSEL_BUILD_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# tessel_test_groups(<target> [ENVIRONMENT <NAME=value>...])
#   Registers the GoogleTest cases of <target> with CTest once it is built,
#   in groups of consecutive cases of one suite, a process each
#   (cmake/TesselTestGroups.cmake says why). `ctest -R` selects suites;
#   the executable's --gtest_filter selects single cases.
set(TESSEL_TEST_GROUP_SIZE 8 CACHE STRING "Most test cases CTest runs in one process")
function(tessel_test_groups name)
  cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_groups.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  # Listing the tests starts a sanitizer binary, which a loaded machine makes
  # slow; a listing that times out fails the build.
  add_custom_command(TARGET ${name} POST_BUILD
    BYPRODUCTS "${ctest_file}"
    COMMAND "${CMAKE_COMMAND}"
      -D "TEST_EXECUTABLE=$<TARGET_FILE:${name}>"
      -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
      -D "CTEST_FILE=${ctest_file}"
      -D "GROUP_SIZE=${TESSEL_TEST_GROUP_SIZE}"
      -D "TEST_ENVIRONMENT=${ARG_ENVIRONMENT}"
      -D "DISCOVERY_TIMEOUT=600"
      -P "${PROJECT_SOURCE_DIR}/cmake/TesselTestGroups.cmake"
    VERBATIM)
  file(WRITE "${include_file}"
    "if(EXISTS \"${ctest_file}\")\n"
    "  include(\"${ctest_file}\")\n"
    "else()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# tessel_benchmark(<name> SOURCES <files...> [DEPS <targets...>])
#   A Google Benchmark executable; built with everything, never run by CTest.
function(tessel_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
