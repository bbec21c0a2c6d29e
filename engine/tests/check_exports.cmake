# Compares the unmangled names that libkiv_engine.so defines in its dynamic
# symbol table with the 32 exports of the public C header, in both directions.
# Run as: cmake -DNM=<nm> -DLIBRARY=<libkiv_engine.so> -P check_exports.cmake
set(expected _Init _Free _MV_Get_Api _GetVersionMajor _GetVersionMinor _GetVersionRelease
    _IsCommandlineProgram _SetIsCommandlineProgram _SetOnBeginDocument _SetOnEndDocument
    _SetOnEnterProduction _SetOnExitProduction _SetOnAcceptToken _SetOnBeginBranch
    _SetOnEndBranch _SetOnParserMessage _SetOnException _SetOnFileSuccess _SetOnFileError
    _LoadProject _CompileProject _SetSourceRoot _SetTargetRoot _SetConfigParam
    _TransformToFileN2One _TransformToFileOne2One _BackupTransform _TransformFile
    _TransformTextToText _TransformTextToTree _EnableActions _SetContinueFn)

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(found)
foreach(line IN LISTS lines)
  # "ADDRESS TYPE NAME", the name possibly followed by its version ("@@...").
  if(line MATCHES "^[0-9a-fA-F]* +[A-Za-z] +([^ @]+)")
    set(name ${CMAKE_MATCH_1})
    if(NOT name MATCHES "^_Z")
      list(APPEND found ${name})
    endif()
  endif()
endforeach()

set(missing ${expected})
list(REMOVE_ITEM missing ${found})
set(extra ${found})
list(REMOVE_ITEM extra ${expected})
if(missing OR extra)
  message(FATAL_ERROR "exports differ: missing [${missing}] extra [${extra}]")
endif()
list(LENGTH found count)
message(STATUS "${count} unmangled exports, as expected")
