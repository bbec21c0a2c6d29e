# The library carries the run loop only: no symbol of the test programs'
# reference run (engine/tests/referencerun.cpp) may appear in its symbol
# table, nor any switch between run forms.
# Run as: cmake -DNM=<nm> -DLIBRARY=<libkiv_engine.so> -P check_no_reference_run.cmake
execute_process(COMMAND ${NM} -C ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE failed
                ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${errors}")
endif()
# A stripped library would pass without saying anything: the nodes' run
# operations, which their virtual tables keep, must be there to be seen.
if(NOT listing MATCHES "CProduction_ALT::RunNode")
  message(FATAL_ERROR "${LIBRARY} shows no CProduction_ALT::RunNode: no symbol table to check")
endif()
string(REPLACE "\n" ";" found "${listing}")
list(FILTER found INCLUDE REGEX "NodeByNode|kiv_run_test")
if(found)
  message(FATAL_ERROR "reference-run symbols in ${LIBRARY}: ${found}")
endif()
message(STATUS "no reference-run symbol in ${LIBRARY}")
