# Desktop integration and packaging: the Linux install layout, the Debian package, the Windows resources and
# the tests that check them. Included at the end of the top-level CMakeLists.txt, after the ovelo target.
include(GNUInstallDirs)

set(OVELO_APP_ID com.morvix.ovelo)
set(OVELO_LINUX_PACKAGING ${CMAKE_CURRENT_LIST_DIR}/linux)
set(OVELO_WINDOWS_RC ${CMAKE_CURRENT_LIST_DIR}/windows/ovelo.rc)

# --- Linux: desktop entry, AppStream metadata and hicolor icons named after the application id -------------
install(FILES ${OVELO_LINUX_PACKAGING}/${OVELO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${OVELO_LINUX_PACKAGING}/${OVELO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
set(OVELO_ICONS ${CMAKE_SOURCE_DIR}/icons)
foreach(icon IN ITEMS "32x32.png|32x32" "128x128.png|128x128" "128x128@2x.png|256x256")
  string(REPLACE "|" ";" icon "${icon}")
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES ${OVELO_ICONS}/${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME ${OVELO_APP_ID}.png)
endforeach()
install(FILES ${OVELO_ICONS}/logo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${OVELO_APP_ID}.svg)

# --- Debian package (cpack -G DEB) -------------------------------------------------------------------------------
# The desktop, MIME and icon caches are refreshed by the triggers of desktop-file-utils, shared-mime-info and
# the icon theme, so the package needs no maintainer scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ovelo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Morvix)
set(CPACK_PACKAGE_CONTACT Morvix)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER Morvix)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)

# --- Windows: icon group 32512, version information, manifest ----------------------------------------------
if(WIN32)
  target_sources(ovelo PRIVATE ${OVELO_WINDOWS_RC})
endif()

# --- Tests -----------------------------------------------------------------------------------------------------------
if(OVELO_TESTS)
  find_program(OVELO_NODE node REQUIRED)
  set(OVELO_PACKAGING_TESTS ${CMAKE_SOURCE_DIR}/tests/packaging)
  add_test(NAME packaging.install
           COMMAND ${OVELO_NODE} --test ${OVELO_PACKAGING_TESTS}/install.test.mjs)
  add_test(NAME packaging.deb
           COMMAND ${OVELO_NODE} --test ${OVELO_PACKAGING_TESTS}/deb.test.mjs)
  add_test(NAME packaging.windows_resources
           COMMAND ${OVELO_NODE} --test ${OVELO_PACKAGING_TESTS}/windows_resources.test.mjs)
  set_tests_properties(packaging.install packaging.deb packaging.windows_resources PROPERTIES
    LABELS packaging TIMEOUT 300
    ENVIRONMENT "OVELO_BUILD_DIR=${CMAKE_BINARY_DIR};OVELO_VERSION=${PROJECT_VERSION};OVELO_WINDOWS_RC=${OVELO_WINDOWS_RC}")
  # Each makes its own temporary install of the build tree; running them one at a time keeps cpack and
  # cmake --install from writing the same install manifest at once.
  set_tests_properties(packaging.install packaging.deb PROPERTIES RESOURCE_LOCK ovelo_install)
endif()
