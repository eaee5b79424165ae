# The host, its SDK facade and its plug-in loader, tested through sicppsdk with fixture plug-ins.

# A fixture plug-in library, built as a plug-in is: a module linking sicppsdk, hidden by default.
function(zelvar_fixture_plugin name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEFINITIONS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE sicppsdk)
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden PREFIX "")
  zelvar_strict(${name})
endfunction()

zelvar_fixture_plugin(fixture_plugin SOURCES fixtures/fixture_plugin.cpp)
zelvar_fixture_plugin(fixture_without_term SOURCES fixtures/fixture_plugin.cpp
  DEFINITIONS FIXTURE_WITHOUT_TERM)
zelvar_fixture_plugin(fixture_without_load SOURCES fixtures/fixture_without_load.cpp)
zelvar_fixture_plugin(fixture_unresolved_symbol SOURCES fixtures/fixture_unresolved_symbol.cpp)

zelvar_test(host_tests
  SOURCES
    scene_test.cpp
    parameter_test.cpp
    value_test.cpp
    facade_test.cpp
    plugin_loading_test.cpp
    operator_test.cpp
    evaluation_test.cpp
    fault_injection_test.cpp
  LIBS sicppsdk
)
target_compile_definitions(host_tests PRIVATE
  FIXTURE_PLUGIN="$<TARGET_FILE:fixture_plugin>"
  FIXTURE_WITHOUT_TERM="$<TARGET_FILE:fixture_without_term>"
  FIXTURE_WITHOUT_LOAD="$<TARGET_FILE:fixture_without_load>"
  FIXTURE_UNRESOLVED_SYMBOL="$<TARGET_FILE:fixture_unresolved_symbol>"
  FIXTURE_NOT_A_LIBRARY="${CMAKE_CURRENT_SOURCE_DIR}/fixtures/not_a_library.so"
  FIXTURE_MISSING_FILE="${CMAKE_CURRENT_BINARY_DIR}/fixtures/no_such_library.so"
)
add_dependencies(host_tests fixture_plugin fixture_without_term fixture_without_load
  fixture_unresolved_symbol)
