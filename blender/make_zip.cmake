# Makes the add-on zip: installs the add-on and the zelvar package from BUILD_DIR into a staging
# prefix, puts the package inside the add-on's folder with the zip's _location.py, and zips the
# folder as Blender's "Install add-on" takes it (one top-level folder, the package).
file(REMOVE_RECURSE ${STAGE_DIR})
foreach(component python blender)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE_DIR}/prefix
                          --component ${component}
                  OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "installing the ${component} component for the zip failed")
  endif()
endforeach()
set(addon ${STAGE_DIR}/zip/zelvar_blender)
file(COPY ${STAGE_DIR}/prefix/${ADDON_INSTALL_DIR}/addons/zelvar_blender DESTINATION ${STAGE_DIR}/zip)
file(COPY ${STAGE_DIR}/prefix/${PYTHON_INSTALL_DIR}/zelvar DESTINATION ${addon})
file(COPY_FILE ${ZIP_LOCATION} ${addon}/_location.py)
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip zelvar_blender
                WORKING_DIRECTORY ${STAGE_DIR}/zip RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "zipping the add-on failed")
endif()
