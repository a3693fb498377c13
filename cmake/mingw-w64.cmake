# Toolchain for a Windows (x86-64) build with Debian's MinGW-w64 cross compiler
# (package g++-mingw-w64-x86-64). Used by scripts/cross-windows.sh:
#   cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KTRB_MINGW_TRIPLET x86_64-w64-mingw32)
# The POSIX thread model gives the full C++ thread library; fall back to the
# default compiler when only the win32 flavour is installed.
find_program(KTRB_MINGW_CXX NAMES ${KTRB_MINGW_TRIPLET}-g++-posix ${KTRB_MINGW_TRIPLET}-g++ REQUIRED)
set(CMAKE_CXX_COMPILER ${KTRB_MINGW_CXX})
find_program(CMAKE_RC_COMPILER NAMES ${KTRB_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KTRB_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained executables: no libstdc++, libgcc or winpthread DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
