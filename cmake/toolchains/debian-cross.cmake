# Shared part of the KOR toolchain files: a cross build for a Debian (or
# Debian-like) ARM architecture with the cross compiler g++-<triplet> and the
# target's libraries installed multiarch, under /usr/lib/<triplet> (for
# example `dpkg --add-architecture armhf` and libsdl1.2-dev:armhf). The
# architecture's file sets KOR_CROSS_TRIPLET, KOR_CROSS_PROCESSOR and
# KOR_CROSS_QEMU, then includes this one.
#
# Settings for the command line (-D...), all optional:
#   KOR_CROSS_PREFIX    what the compiler names start with (default
#                       "<triplet>-"; may hold a directory, such as
#                       /opt/cross/bin/arm-linux-gnueabihf-)
#   KOR_CROSS_EMULATOR  the program that runs target programs on this
#                       machine (default: qemu-<arm|aarch64>-static or
#                       qemu-<arm|aarch64> when installed; empty: none)
#   CMAKE_SYSROOT       a directory holding the target's /usr; pkg-config and
#                       the emulator then look there
# try_compile and try_run re-read the toolchain file in projects of their own:
# the settings are carried into them (CMAKE_TRY_COMPILE_PLATFORM_VARIABLES).

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${KOR_CROSS_PROCESSOR})
set(CMAKE_LIBRARY_ARCHITECTURE ${KOR_CROSS_TRIPLET})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KOR_CROSS_PREFIX KOR_CROSS_EMULATOR)

if(NOT DEFINED KOR_CROSS_PREFIX)
  set(KOR_CROSS_PREFIX "${KOR_CROSS_TRIPLET}-")
endif()
set(CMAKE_C_COMPILER "${KOR_CROSS_PREFIX}gcc")
set(CMAKE_CXX_COMPILER "${KOR_CROSS_PREFIX}g++")

# With a sysroot, libraries, headers and packages come from it only; programs
# run at build time are this machine's.
if(CMAKE_SYSROOT)
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
endif()

# pkg-config reads the target's .pc files, never this machine's: Debian's
# <triplet>-pkg-config when it is there, with the search path fixed to the
# target's multiarch directories (PKG_CONFIG_PATH still comes first, for
# packages installed elsewhere, such as KOR itself).
set(_kor_pc_dirs
  /usr/local/lib/${KOR_CROSS_TRIPLET}/pkgconfig /usr/local/share/pkgconfig
  /usr/lib/${KOR_CROSS_TRIPLET}/pkgconfig /usr/share/pkgconfig)
if(CMAKE_SYSROOT)
  list(TRANSFORM _kor_pc_dirs PREPEND "${CMAKE_SYSROOT}")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")
endif()
string(JOIN ":" _kor_pc_libdir ${_kor_pc_dirs})
set(ENV{PKG_CONFIG_LIBDIR} "${_kor_pc_libdir}")
find_program(KOR_CROSS_PKG_CONFIG NAMES ${KOR_CROSS_TRIPLET}-pkg-config pkg-config
  DOC "pkg-config for the target architecture")
if(KOR_CROSS_PKG_CONFIG)
  set(PKG_CONFIG_EXECUTABLE "${KOR_CROSS_PKG_CONFIG}" CACHE FILEPATH "pkg-config for the target architecture")
endif()

# Target programs (tests, data generators, try_run) run through the emulator.
if(NOT DEFINED KOR_CROSS_EMULATOR)
  find_program(KOR_CROSS_QEMU_PROGRAM NAMES ${KOR_CROSS_QEMU}-static ${KOR_CROSS_QEMU}
    DOC "qemu user-mode emulator for the target architecture")
  set(KOR_CROSS_EMULATOR "")
  if(KOR_CROSS_QEMU_PROGRAM)
    set(KOR_CROSS_EMULATOR "${KOR_CROSS_QEMU_PROGRAM}")
  endif()
endif()
if(KOR_CROSS_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${KOR_CROSS_EMULATOR}")
  if(CMAKE_SYSROOT)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -L "${CMAKE_SYSROOT}")
  endif()
endif()
