# Cross-compiling for 64-bit Windows with Debian's mingw-w64: the posix-threads compilers, so std::thread and
# std::mutex work, and static runtimes, so a program imports only the system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(OVELO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${OVELO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OVELO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${OVELO_MINGW_TRIPLET}-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# The target's libraries are mingw-w64's own and what scripts/windows-deps installed; the build machine's are
# never looked at, for packages and pkg-config alike. Its programs (pkg-config, wine) are the build machine's.
set(OVELO_WINDOWS_DEPS "" CACHE PATH "The prefix scripts/windows-deps installed the target's libraries into")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES OVELO_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${OVELO_MINGW_TRIPLET} ${OVELO_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${OVELO_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# Static libraries need their private dependencies on the link line too.
set(PKG_CONFIG_ARGN --static CACHE STRING "Arguments pkg-config gets for the target's libraries")

# Built programs run under Wine, each build folder with a Wine prefix of its own (CTest and test discovery).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${CMAKE_BINARY_DIR}/wine)
