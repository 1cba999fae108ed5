# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (POSIX threads
# flavour, for std::thread). scripts/build-windows.sh puts the plain-named
# compilers first on PATH; the -posix names are the fallback.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZEKU_MINGW_HOST x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${ZEKU_MINGW_HOST}-gcc-posix ${ZEKU_MINGW_HOST}-gcc)
find_program(CMAKE_CXX_COMPILER NAMES ${ZEKU_MINGW_HOST}-g++-posix ${ZEKU_MINGW_HOST}-g++)
find_program(CMAKE_RC_COMPILER NAMES ${ZEKU_MINGW_HOST}-windres)
set(CMAKE_AR ${ZEKU_MINGW_HOST}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZEKU_MINGW_HOST}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the target's folders only; programs that
# run during the build (moc, uic, rcc, nasm) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZEKU_MINGW_HOST} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests built for Windows run under Wine on the build machine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine64 CACHE STRING "")
