# Builds the C check program against the moved tree through its pkg-config file alone, and runs
# it on one scene: zelvar.pc names the moved tree's header and library wherever the tree is.
#   cmake -DPREFIX=... -DLIBDIR=lib -DCC=... -DC_FLAGS=... -DSOURCE=evaluate_frames.c
#         -DSCENE=... -DOUT=... -P pkg_config_build.cmake
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${LIBDIR}/pkgconfig)
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs zelvar OUTPUT_VARIABLE flags
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "pkg-config finds no zelvar in ${PREFIX}/${LIBDIR}/pkgconfig")
endif()
cmake_path(NORMAL_PATH PREFIX OUTPUT_VARIABLE prefix)
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
foreach(flag ${flags})
  if(flag MATCHES "^-[IL](.*)$")
    cmake_path(NORMAL_PATH CMAKE_MATCH_1 OUTPUT_VARIABLE folder)
    string(FIND "${folder}" "${prefix}" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "zelvar.pc gives ${flag}, outside the moved tree ${prefix}")
    endif()
  endif()
endforeach()
execute_process(COMMAND ${CC} -std=c11 -pedantic -Wall -Wextra -Werror ${c_flags} ${SOURCE}
                        -o ${OUT} ${flags} -Wl,-rpath,${PREFIX}/${LIBDIR}
                RESULT_VARIABLE failed ERROR_VARIABLE output)
if(failed)
  message(FATAL_ERROR "compiling with pkg-config's flags (${flags}) failed:\n${output}")
endif()
execute_process(COMMAND ${OUT} Zelvar ${SCENE} RESULT_VARIABLE failed OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
if(failed OR NOT output MATCHES "frame 1\nvertebra ")
  message(FATAL_ERROR "the program built with pkg-config's flags failed (${failed}):\n${output}")
endif()
