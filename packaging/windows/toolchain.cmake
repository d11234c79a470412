# Debian's MinGW-w64 for 64-bit Windows, its POSIX-threads variant: the win32-threads one lacks
# std::thread and std::mutex. Libraries are looked for in the cross-built dependencies
# (TAVIRO_WINDOWS_DEPS) and in MinGW's own folder, never in the build machine's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(host x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${host}-gcc-posix)
set(CMAKE_CXX_COMPILER ${host}-g++-posix)
set(CMAKE_RC_COMPILER ${host}-windres)
set(TAVIRO_WINDOWS_DEPS ${CMAKE_CURRENT_LIST_DIR}/../../build-windows/deps/prefix CACHE PATH
    "The Windows programs' libraries, cross-built")
set(CMAKE_FIND_ROOT_PATH ${TAVIRO_WINDOWS_DEPS} /usr/${host})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ZLIB_USE_STATIC_LIBS ON) # zlib inside the programs: Wine would hide a missing zlib1.dll
