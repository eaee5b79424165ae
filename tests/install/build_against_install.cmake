# Configures and builds the CMake project SOURCE in BINARY against the Zelvar installed at PREFIX,
# with the compiler and flags of the build that installed it, then runs its tests, if it has any.
#   cmake -DSOURCE=... -DBINARY=... -DPREFIX=... -DCXX=... -DCXX_FLAGS=... -DLINKER_FLAGS=...
#         -DCC=... -DC_FLAGS=... -DBUILD_TYPE=... -P build_against_install.cmake
file(REMOVE_RECURSE ${BINARY})
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(failed)
    message(FATAL_ERROR "${what} failed:\n${output}")
  endif()
endfunction()
run("configuring ${SOURCE}" ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY}
    -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DCMAKE_C_COMPILER=${CC} "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
    "-DCMAKE_MODULE_LINKER_FLAGS=${LINKER_FLAGS}" "-DCMAKE_SHARED_LINKER_FLAGS=${LINKER_FLAGS}")
run("building ${SOURCE}" ${CMAKE_COMMAND} --build ${BINARY})
if(EXISTS ${BINARY}/CTestTestfile.cmake)
  run("the tests of ${SOURCE}" ${CMAKE_CTEST_COMMAND} --test-dir ${BINARY} --output-on-failure)
endif()
