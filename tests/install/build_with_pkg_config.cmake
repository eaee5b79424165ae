# Builds the plug-in template with the compiler alone, taking the flags from the moved tree's
# pkg-config file, and runs its scene through the plug-in in the moved zelvar-rig.
#   cmake -DPREFIX=... -DLIBDIR=lib -DPC=sicppsdk -DTEMPLATE=<prefix>/share/zelvar/plugin_template
#         -DBINARY=... -DCXX=... -DCXX_FLAGS=... -DRIG=<prefix>/bin/zelvar-rig
#         -P build_with_pkg_config.cmake
find_program(PKG_CONFIG pkg-config REQUIRED)
file(REMOVE_RECURSE ${BINARY})
file(MAKE_DIRECTORY ${BINARY})
function(run what out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "${what} failed:\n${output}\n${errors}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

# Only the moved tree's .pc files, whatever else the machine has.
set(ENV{PKG_CONFIG_LIBDIR} ${PREFIX}/${LIBDIR}/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})
run("pkg-config --validate ${PC}" ignored ${PKG_CONFIG} --validate ${PC})
run("pkg-config --cflags --libs ${PC}" flags ${PKG_CONFIG} --cflags --libs ${PC})
if(NOT flags MATCHES "-I${PREFIX}/")
  message(FATAL_ERROR "pkg-config --cflags ${PC} does not name the moved tree: ${flags}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
set(plugin ${BINARY}/FollowLeader.so)
run("building the template with pkg-config's flags" ignored
    ${CXX} ${cxx_flags} -shared -fPIC -fvisibility=hidden ${TEMPLATE}/follow_leader.cpp ${flags}
    -o ${plugin})
run("${RIG} with the plug-in" report ${RIG} ${TEMPLATE}/scene.json --plugin ${plugin} --frame 1)
if(NOT report MATCHES "follower +nan +4\\.0+ +3\\.50+ +0\\.0+ ")
  message(FATAL_ERROR "the follower does not stand at (4, 3.5, 0) in frame 1:\n${report}")
endif()
