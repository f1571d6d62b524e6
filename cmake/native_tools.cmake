# A cross build's programs cannot run during the build, so the build step's tools (tools/) are built for the
# build machine as a project of their own, inside this build folder. ExternalProject rather than a native build
# folder beside this one: the cross build then needs nothing built before it and never depends on another
# folder's state. Sets OVELO_EMBED_ASSETS to the native generator.
include(ExternalProject)
set(OVELO_NATIVE_TOOLS ${PROJECT_BINARY_DIR}/native-tools)
ExternalProject_Add(ovelo_native_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools
  BINARY_DIR ${OVELO_NATIVE_TOOLS}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${OVELO_NATIVE_TOOLS}/embed_assets)
set(OVELO_EMBED_ASSETS ${OVELO_NATIVE_TOOLS}/embed_assets)
