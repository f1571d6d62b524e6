# Desktop integration and packaging: the Linux install layout, the Debian package, the Windows resources and
# the tests that check them. Included at the end of the top-level CMakeLists.txt, after the ovelo target.
include(GNUInstallDirs)

# The identity in these files comes from the project (top-level CMakeLists.txt): each is generated from its
# template into the build folder.
set(OVELO_PACKAGING ${PROJECT_BINARY_DIR}/packaging)
set(OVELO_ICONS ${PROJECT_SOURCE_DIR}/icons)

# --- Linux: desktop entry, AppStream metadata and hicolor icons named after the application id -------------
set(OVELO_DESKTOP_FILE ${OVELO_PACKAGING}/${OVELO_APP_ID}.desktop)
set(OVELO_METAINFO_FILE ${OVELO_PACKAGING}/${OVELO_APP_ID}.metainfo.xml)
configure_file(${CMAKE_CURRENT_LIST_DIR}/linux/ovelo.desktop.in ${OVELO_DESKTOP_FILE} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/linux/ovelo.metainfo.xml.in ${OVELO_METAINFO_FILE} @ONLY)
install(FILES ${OVELO_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${OVELO_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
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
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${OVELO_AUTHORS})
set(CPACK_PACKAGE_CONTACT ${OVELO_AUTHORS})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${OVELO_AUTHORS})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Text in a CJK font the document does not embed is drawn with a system font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-cjk)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)

# --- Windows: icon group 32512, version information, manifest ----------------------------------------------
# Written on every platform, so its test runs here too.
include(${CMAKE_CURRENT_LIST_DIR}/windows/resources.cmake)

# --- Tests -----------------------------------------------------------------------------------------------------------
if(OVELO_TESTS)
  find_program(OVELO_NODE node REQUIRED)
  set(OVELO_PACKAGING_TESTS ${PROJECT_SOURCE_DIR}/tests/packaging)
  add_test(NAME packaging.install
           COMMAND ${OVELO_NODE} --test ${OVELO_PACKAGING_TESTS}/install.test.mjs)
  add_test(NAME packaging.deb
           COMMAND ${OVELO_NODE} --test ${OVELO_PACKAGING_TESTS}/deb.test.mjs)
  add_test(NAME packaging.windows_resources
           COMMAND ${OVELO_NODE} --test ${OVELO_PACKAGING_TESTS}/windows_resources.test.mjs)
  add_test(NAME packaging.identity
           COMMAND ${OVELO_NODE} --test ${OVELO_PACKAGING_TESTS}/identity.test.mjs)
  set_tests_properties(packaging.install packaging.deb packaging.windows_resources packaging.identity PROPERTIES
    LABELS packaging TIMEOUT 300
    ENVIRONMENT "OVELO_BUILD_DIR=${PROJECT_BINARY_DIR};OVELO_VERSION=${PROJECT_VERSION};OVELO_WINDOWS_RC=${OVELO_WINDOWS_RC}")
  # Each makes its own temporary install of the build tree; running them one at a time keeps cpack and
  # cmake --install from writing the same install manifest at once.
  set_tests_properties(packaging.install packaging.deb PROPERTIES RESOURCE_LOCK ovelo_install)
endif()
