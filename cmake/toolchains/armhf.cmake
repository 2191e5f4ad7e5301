# CMake toolchain file: cross-builds for 32-bit ARM with hardware floating
# point (ARMv7, Debian's armhf) on a Debian machine with the armhf
# architecture added and the packages installed: g++-arm-linux-gnueabihf and
# the target's libraries (libsdl1.2-dev:armhf, libsdl-image1.2-dev:armhf,
# libsdl-ttf2.0-dev:armhf, libsdl-mixer1.2-dev:armhf, libpng-dev:armhf).
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=<kor prefix>/share/kor/toolchains/armhf.cmake
# Its settings and what it does: debian-cross.cmake beside it.
set(KOR_CROSS_TRIPLET arm-linux-gnueabihf)
set(KOR_CROSS_PROCESSOR armv7l)
set(KOR_CROSS_QEMU qemu-arm)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
