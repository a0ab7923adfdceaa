# Fails when the optimised server keeps a helper of the byte code's
# interpreter (a lambda of Program::run) as a function of its own: such a
# helper takes the interpreter's registers by reference, so they would live
# in memory for the whole run. Counts symbols, runs nothing.
#   cmake -D NM=<nm> -D SERVER=<tessel-server> -P interpreter_helpers_inline.cmake
execute_process(COMMAND ${NM} -C ${SERVER} OUTPUT_VARIABLE symbols RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "${NM} could not list ${SERVER}")
endif()
string(FIND "${symbols}" "Program::run(PublicState*, int)" run)
if(run EQUAL -1)
  message(FATAL_ERROR "${SERVER} has no symbol Program::run: nothing to check")
endif()
string(REGEX MATCHALL "[^\n]*Program::run\\(PublicState\\*, int\\)::[^\n]*" helpers "${symbols}")
if(helpers)
  string(REPLACE ";" "\n" helpers "${helpers}")
  message(FATAL_ERROR "helpers of Program::run out of line:\n${helpers}")
endif()
