# Cross-building for Windows x86-64 with Debian's mingw-w64 (POSIX threads),
# every program linked statically. The cross-built OpenSSL, SQLite and
# libsodium are looked up below HALVEX_WINDOWS_DEPS (scripts/windows builds
# them into build/windows-deps/prefix): find_package(OpenSSL),
# find_package(SQLite3) (SQLite::SQLite3) and pkg-config's libsodium find
# them there, and never the build machine's own libraries. Programs built
# here run under wine (scripts/wine-test), for CTest and the test discovery.
#
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x64.cmake \
#         -DHALVEX_WINDOWS_DEPS=$PWD/build/windows-deps/prefix -DHALVEX_BUILD_GUI=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# try_compile reads this file again: hand the prefix on to it.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HALVEX_WINDOWS_DEPS)
if(NOT HALVEX_WINDOWS_DEPS AND DEFINED ENV{HALVEX_WINDOWS_DEPS})
  set(HALVEX_WINDOWS_DEPS $ENV{HALVEX_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${HALVEX_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(OPENSSL_USE_STATIC_LIBS TRUE)
set(OPENSSL_ROOT_DIR ${HALVEX_WINDOWS_DEPS})
# pkg-config sees the Windows libraries only; libsodium's headers need
# SODIUM_STATIC to link the static library.
set(ENV{PKG_CONFIG_LIBDIR} ${HALVEX_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
# The prefix from where the .pc files are: a folder of dependencies stays
# usable when the checkout that built it moves.
set(PKG_CONFIG_ARGN --define-prefix)
add_compile_definitions(SODIUM_STATIC)

# One .exe without DLLs beside it: the C and C++ runtimes and the POSIX
# threads library linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-test)
