# zelvar_public_library(<target> DESCRIPTION <text> [INCLUDE_SUBDIR <folder>]): makes <target> a
# public shared library as a system installs it: lib<target>.so.<major>.<minor>.<patch> with the
# soname lib<target>.so.<major> and the link name lib<target>.so, and a pkg-config file
# <target>.pc installed into <libdir>/pkgconfig, whose Cflags add -I<includedir>/<INCLUDE_SUBDIR>.
#
# The soname carries the project's major version only, so while the project is 0.x every release
# has the soname .so.0: a 0.x release is a preview, and the CMake package asks for the same minor
# version where a plug-in is built against it.
#
# The .pc file finds its prefix from its own place (${pcfiledir}), so a moved tree still builds.
function(zelvar_public_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION;INCLUDE_SUBDIR" "")
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})

  file(RELATIVE_PATH pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(include_flag "-I\${includedir}")
  if(arg_INCLUDE_SUBDIR)
    string(APPEND include_flag "/${arg_INCLUDE_SUBDIR}")
  endif()
  set(pc_file ${PROJECT_BINARY_DIR}/pkgconfig/${target}.pc)
  file(CONFIGURE OUTPUT ${pc_file} @ONLY CONTENT [[
prefix=${pcfiledir}/@pc_to_prefix@
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@

Name: @target@
Description: @arg_DESCRIPTION@
Version: @PROJECT_VERSION@
Libs: -L${libdir} -l@target@
Cflags: @include_flag@
]])
  install(FILES ${pc_file} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
