# Run after a test executable is linked: lists its GoogleTest cases and
# writes the CTest file that registers them in groups of at most
# GROUP_SIZE consecutive cases of one suite, each group one process.
#
# A process per case cost more than most cases: starting a sanitizer
# binary, its static tables and the leak check at its end take a few
# tenths of a second, a thousand times over. Groups keep CTest's parallel
# runs balanced where one process per suite would not (some suites hold
# dozens of server sessions).
#
# Expects: TEST_EXECUTABLE, TEST_WORKING_DIR, CTEST_FILE, GROUP_SIZE,
# TEST_ENVIRONMENT (a list, may be empty), DISCOVERY_TIMEOUT.
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT ${DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}")
endif()

# Suite lines end in "." (and may carry "  # TypeParam = ..."); case lines
# are indented (and may carry "  # GetParam() = ..."). Names never hold
# blanks, ";" or brackets, but parameter comments may: only names are kept.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "[" "(" listing "${listing}")
string(REPLACE "]" ")" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(script "")
set(suite "")
set(group "")
set(group_count 0)
set(group_number 0)
set(suite_groups 0)

# Writes the pending group of `suite` as one test.
macro(flush_group)
  if(group_count GREATER 0)
    math(EXPR group_number "${group_number} + 1")
    set(test_name "${suite}")
    if(suite_groups GREATER 1)
      string(APPEND test_name ":${group_number}")
    endif()
    string(APPEND script
      "add_test([==[${test_name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${group}]==])\n"
      "set_tests_properties([==[${test_name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
      " ENVIRONMENT [==[${TEST_ENVIRONMENT}]==] COST ${group_count} TIMEOUT 3000)\n")
    set(group "")
    set(group_count 0)
  endif()
endmacro()

# First pass: cases per suite, so a suite knows whether it is split.
set(counts_suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^Running main\\(\\)" OR line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^ ")
    string(REGEX REPLACE "\\.( .*)?$" "" current "${line}")
    set(count_${current} 0)
    list(APPEND counts_suite "${current}")
  else()
    math(EXPR count_${current} "${count_${current}} + 1")
  endif()
endforeach()

foreach(line IN LISTS lines)
  if(line MATCHES "^Running main\\(\\)" OR line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^ ")
    flush_group()
    string(REGEX REPLACE "\\.( .*)?$" "" suite "${line}")
    set(group_number 0)
    math(EXPR suite_groups "(${count_${suite}} + ${GROUP_SIZE} - 1) / ${GROUP_SIZE}")
  else()
    string(REGEX REPLACE "^ +([^ ]+).*$" "\\1" case "${line}")
    if(group_count GREATER 0)
      string(APPEND group ":")
    endif()
    string(APPEND group "${suite}.${case}")
    math(EXPR group_count "${group_count} + 1")
    if(group_count EQUAL GROUP_SIZE)
      flush_group()
    endif()
  endif()
endforeach()
flush_group()

file(WRITE "${CTEST_FILE}" "${script}")
