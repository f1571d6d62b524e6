# The Windows program's resources and its package: a ZIP (cpack) with ovelo.exe and, when one is named,
# WebView2Loader.dll beside it. The loader is not in this tree: it comes from the WebView2 SDK's NuGet package
# (Microsoft.Web.WebView2, build/native/x64/WebView2Loader.dll). Included by the top-level CMakeLists.txt after
# the ovelo target.
include(${CMAKE_CURRENT_LIST_DIR}/resources.cmake)
target_sources(ovelo PRIVATE ${OVELO_WINDOWS_RC})

set(OVELO_WEBVIEW2_LOADER "" CACHE FILEPATH "The x64 WebView2Loader.dll the package carries beside ovelo.exe")
install(TARGETS ovelo RUNTIME DESTINATION .)
if(OVELO_WEBVIEW2_LOADER)
  if(NOT EXISTS "${OVELO_WEBVIEW2_LOADER}")
    message(FATAL_ERROR "OVELO_WEBVIEW2_LOADER names no file: ${OVELO_WEBVIEW2_LOADER}")
  endif()
  install(FILES ${OVELO_WEBVIEW2_LOADER} DESTINATION . RENAME WebView2Loader.dll)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${OVELO_AUTHORS})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-windows-x64)
set(CPACK_STRIP_FILES ON)
include(CPack)
