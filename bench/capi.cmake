# The C interface's evaluation called from C, for comparing with Rig.evaluate from Python
# (bench/capi_evaluate_bench.py runs it).
if(TARGET zelvar)
  add_executable(capi_evaluate_bench capi_evaluate_bench.c)
  target_link_libraries(capi_evaluate_bench PRIVATE zelvar)
  set_target_properties(capi_evaluate_bench PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON
                                                      C_EXTENSIONS OFF)
  target_compile_options(capi_evaluate_bench PRIVATE -pedantic -Wall -Wextra -Werror)
endif()
