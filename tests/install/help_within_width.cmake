# PROGRAM --help prints no line wider than WIDTH columns (the help is ASCII: a byte is a column).
#   cmake -DPROGRAM=... -DWIDTH=80 -P help_within_width.cmake
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE failed)
if(failed OR help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help failed")
endif()
# A backslash or a semicolon would change how CMake splits the lines.
string(REPLACE "\\" "/" help "${help}")
string(REPLACE ";" "," help "${help}")
string(REPLACE "\n" ";" lines "${help}")
foreach(line IN LISTS lines)
  string(LENGTH "${line}" length)
  if(length GREATER WIDTH)
    message(FATAL_ERROR "a line of ${PROGRAM} --help is ${length} columns wide:\n${line}")
  endif()
endforeach()
