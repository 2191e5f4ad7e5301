# CMake toolchain file: cross-builds for 64-bit ARM (Debian's arm64) on a
# Debian machine with the arm64 architecture added and the packages
# installed: g++-aarch64-linux-gnu and the target's libraries
# (libsdl1.2-dev:arm64, libsdl-image1.2-dev:arm64, libsdl-ttf2.0-dev:arm64,
# libsdl-mixer1.2-dev:arm64, libpng-dev:arm64).
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=<kor prefix>/share/kor/toolchains/arm64.cmake
# Its settings and what it does: debian-cross.cmake beside it.
set(KOR_CROSS_TRIPLET aarch64-linux-gnu)
set(KOR_CROSS_PROCESSOR aarch64)
set(KOR_CROSS_QEMU qemu-aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
