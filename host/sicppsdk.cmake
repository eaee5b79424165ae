# The SDK stand-in library that plug-ins and the rig runner link against: the scene facade over
# the host, the math objects and the host itself, one shared library so that all see one scene.
add_library(sicppsdk SHARED
  ${PROJECT_SOURCE_DIR}/sdk/scene/application.cpp
  ${PROJECT_SOURCE_DIR}/sdk/scene/base.cpp
  ${PROJECT_SOURCE_DIR}/sdk/scene/command.cpp
  ${PROJECT_SOURCE_DIR}/sdk/scene/context.cpp
  ${PROJECT_SOURCE_DIR}/sdk/scene/custom_operator.cpp
  ${PROJECT_SOURCE_DIR}/sdk/scene/fcurve.cpp
  ${PROJECT_SOURCE_DIR}/sdk/scene/geometry.cpp
  ${PROJECT_SOURCE_DIR}/sdk/scene/kinematic_state.cpp
  ${PROJECT_SOURCE_DIR}/sdk/scene/plugin_registrar.cpp
  ${PROJECT_SOURCE_DIR}/sdk/scene/ref.cpp
  ${PROJECT_SOURCE_DIR}/sdk/scene/user_data_blob.cpp
  ${PROJECT_SOURCE_DIR}/sdk/scene/value.cpp
  $<TARGET_OBJECTS:sdk_math>
  scene/item.cpp
  log.cpp
  plugins/callback_context.cpp
  plugins/command.cpp
  plugins/registrar.cpp
  plugins/shared_library.cpp
  plugins/thrown_description.cpp
  scene/parameter.cpp
  scene/scene.cpp
  scene/operator.cpp
  scene/observation.cpp
  host.cpp
  plugins/plugin_loading.cpp
  scene/evaluation.cpp
)
# The whole of host_geometry goes in, so that users of sicppsdk build curves with it too.
target_link_libraries(sicppsdk
  PUBLIC sdk_headers
  PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,host_geometry>" ${CMAKE_DL_LIBS})
# The facade copies what the host's curves return field by field, as the curves write it: the
# vectoriser would pair two fields just stored one by one into one load, which waits for both
# stores. Each copy is the same.
set_source_files_properties(${PROJECT_SOURCE_DIR}/sdk/scene/geometry.cpp
  PROPERTIES COMPILE_OPTIONS -fno-tree-slp-vectorize)
# Calls inside the library need not go through its symbol table: nothing interposes them.
target_compile_options(sicppsdk PRIVATE -fno-semantic-interposition)
target_link_options(sicppsdk PRIVATE -Wl,-Bsymbolic-functions)
zelvar_strict(sicppsdk)
add_library(zelvar::sicppsdk ALIAS sicppsdk)
