# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 GCC, posix thread model
# (package g++-mingw-w64-x86-64-posix), which std::thread and std::mutex need.
#   cmake -S DIR -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64.cmake
#         [-DVANTREL_WINDOWS_DEPS=DIR]   (libcurl and SQLite from scripts/cross-windows-deps)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static runtime: the programs and tests run under wine or on Windows without MinGW's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CROSSCOMPILING_EMULATOR wine64)

# Debian ships libcurl and SQLite for Linux only; their Windows builds live in the prefix
# scripts/cross-windows-deps makes. As a second find root, find_package(CURL) takes its
# CURL::libcurl from there and find_package(SQLite3) its SQLite::SQLite3, and nothing is
# taken from the Linux side. try_compile projects read this file again and need the folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VANTREL_WINDOWS_DEPS)
if(VANTREL_WINDOWS_DEPS)
  if(NOT EXISTS "${VANTREL_WINDOWS_DEPS}/stamp")
    message(FATAL_ERROR "VANTREL_WINDOWS_DEPS=${VANTREL_WINDOWS_DEPS} holds no Windows builds "
                        "of libcurl and SQLite (scripts/cross-windows-deps makes them)")
  endif()
  list(APPEND CMAKE_FIND_ROOT_PATH "${VANTREL_WINDOWS_DEPS}")
endif()
