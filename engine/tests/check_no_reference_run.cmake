# The library carries the table run only: no node's run of the test
# programs' reference (`RunNode`, engine/tests/reference/), no symbol of the
# reference's chain run (engine/tests/referencerun.cpp), and no switch
# between run forms may appear in its symbol table.
# Run as: cmake -DNM=<nm> -DLIBRARY=<libkiv_engine.so> -P check_no_reference_run.cmake
cmake_policy(SET CMP0007 NEW)
execute_process(COMMAND ${NM} -C ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE failed
                ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${errors}")
endif()
# A stripped library would pass without saying anything: the nodes' single
# steps, which their virtual tables keep, must be there to be seen.
if(NOT listing MATCHES "CProduction_ALT::Step")
  message(FATAL_ERROR "${LIBRARY} shows no CProduction_ALT::Step: no symbol table to check")
endif()
string(REPLACE "\n" ";" found "${listing}")
list(FILTER found INCLUDE REGEX "RunNode|NodeByNode|kiv_run_test")
if(found)
  message(FATAL_ERROR "reference-run symbols in ${LIBRARY}: ${found}")
endif()
# The exported names too, as a host's loader sees them.
execute_process(COMMAND ${NM} -D --defined-only -C ${LIBRARY} OUTPUT_VARIABLE exported
                RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "${NM} -D failed on ${LIBRARY}: ${errors}")
endif()
string(REPLACE "\n" ";" found "${exported}")
list(FILTER found INCLUDE REGEX "RunNode")
if(found)
  message(FATAL_ERROR "exported reference-run symbols in ${LIBRARY}: ${found}")
endif()
message(STATUS "no reference-run symbol in ${LIBRARY}")
