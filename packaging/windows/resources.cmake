# The Windows resource script: icon group 32512, version information and the manifest, generated from the
# project's identity into the build folder. Sets OVELO_WINDOWS_RC.
set(OVELO_WINDOWS_RC ${PROJECT_BINARY_DIR}/packaging/ovelo.rc)
set(OVELO_RC_ICON ${PROJECT_SOURCE_DIR}/icons/icon.ico)
set(OVELO_RC_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/ovelo.manifest)
set(OVELO_RC_VERSION "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
configure_file(${CMAKE_CURRENT_LIST_DIR}/ovelo.rc.in ${OVELO_WINDOWS_RC} @ONLY)
# The resource compiler reads these while it runs; a change to either compiles the script again.
set_source_files_properties(${OVELO_WINDOWS_RC} PROPERTIES OBJECT_DEPENDS "${OVELO_RC_ICON};${OVELO_RC_MANIFEST}")
