# The Windows program's resources and its package: a ZIP (cpack) with ovelo.exe, the licences of what it holds
# in licenses/, and, when one is named, WebView2Loader.dll beside it (the program needs none: it finds the
# installed runtime itself). The loader is not in this tree: it comes from the WebView2 SDK's NuGet package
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

# What ovelo.exe holds besides our own code: the page's library and fonts, the libraries linked in, and the
# toolchain's runtime (static: the C++ library, the thread library, the C runtime's start-up code).
file(GLOB OVELO_DEPS_LICENSES ${OVELO_WINDOWS_DEPS}/../src/brotli-*/LICENSE ${OVELO_WINDOWS_DEPS}/../src/simdjson-*/LICENSE)
set(OVELO_LICENSES
  ${OVELO_NPM}/pdfjs-dist/LICENSE pdf.js.txt
  ${OVELO_NPM}/@fontsource/manrope/LICENSE manrope.txt
  ${OVELO_NPM}/pdfjs-dist/standard_fonts/LICENSE_FOXIT standard-fonts-foxit.txt
  ${OVELO_NPM}/pdfjs-dist/standard_fonts/LICENSE_LIBERATION standard-fonts-liberation.txt
  /usr/share/doc/nlohmann-json3-dev/copyright nlohmann-json.txt
  /usr/share/doc/gcc-mingw-w64-base/copyright gcc-runtime.txt
  /usr/share/doc/mingw-w64-x86-64-dev/copyright mingw-w64-runtime.txt)
list(LENGTH OVELO_DEPS_LICENSES found)
if(NOT found EQUAL 2)
  message(FATAL_ERROR "brotli's and simdjson's licences are not in ${OVELO_WINDOWS_DEPS}/../src: run scripts/windows-deps")
endif()
foreach(license IN LISTS OVELO_DEPS_LICENSES)
  get_filename_component(folder ${license} DIRECTORY)
  get_filename_component(name ${folder} NAME)
  string(REGEX REPLACE "-[0-9.]+$" "" name ${name})
  list(APPEND OVELO_LICENSES ${license} ${name}.txt)
endforeach()
while(OVELO_LICENSES)
  list(POP_FRONT OVELO_LICENSES source name)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "The package's licence ${source} is missing: run scripts/setup")
  endif()
  install(FILES ${source} DESTINATION licenses RENAME ${name})
endwhile()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${OVELO_AUTHORS})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-windows-x64)
set(CPACK_STRIP_FILES ON)
include(CPack)
