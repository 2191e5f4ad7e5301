# CMake toolchain file: cross-builds for 32-bit ARM with software floating
# point (ARMv5TE, Debian's armel: the class of the original handhelds) on a
# Debian machine with the armel architecture added and the packages
# installed: g++-arm-linux-gnueabi and the target's libraries
# (libsdl1.2-dev:armel, libsdl-image1.2-dev:armel, libsdl-ttf2.0-dev:armel,
# libsdl-mixer1.2-dev:armel, libpng-dev:armel).
#   cmake -S . -B build-armel -DCMAKE_TOOLCHAIN_FILE=<kor prefix>/share/kor/toolchains/armel.cmake
# Its settings and what it does: debian-cross.cmake beside it.
set(KOR_CROSS_TRIPLET arm-linux-gnueabi)
set(KOR_CROSS_PROCESSOR armv5tel)
set(KOR_CROSS_QEMU qemu-arm)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
