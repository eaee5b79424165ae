# Fails unless LIBRARY's dynamic symbol table defines exactly the plug-in's fourteen entry points.
# Run as: cmake -DNM=<nm> -DLIBRARY=<library> -P check_exports.cmake
set(expected
  ApplyZelvarSpline_Execute ApplyZelvarSpline_Init ApplyZelvarVertebra_Execute
  ApplyZelvarVertebra_Init XSILoadPlugin XSIUnloadPlugin ZelvarSpline_Define ZelvarSpline_Init
  ZelvarSpline_Term ZelvarSpline_Update ZelvarVertebra_Define ZelvarVertebra_Init
  ZelvarVertebra_Term ZelvarVertebra_Update)

execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()

# posix format: "<name> <type> <value> [<size>]", one symbol a line.
string(REPLACE "\n" ";" lines "${listing}")
set(defined)
foreach(line ${lines})
  if(line MATCHES "^([^ ]+) ([A-Za-z])")
    list(APPEND defined ${CMAKE_MATCH_1})
  endif()
endforeach()
list(SORT defined)
list(SORT expected)
if(NOT defined STREQUAL expected)
  set(extra ${defined})
  list(REMOVE_ITEM extra ${expected})
  set(missing ${expected})
  list(REMOVE_ITEM missing ${defined})
  message(FATAL_ERROR "${LIBRARY} exports the wrong symbols.\n  not exported: ${missing}\n"
                      "  exported besides the entry points: ${extra}")
endif()
message(STATUS "${LIBRARY} exports exactly the fourteen entry points")
