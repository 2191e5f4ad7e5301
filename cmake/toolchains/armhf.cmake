# CMake toolchain file: cross-builds for 32-bit ARM with hardware floating
# point (ARMv7, Debian's armhf) on a Debian machine with the armhf
# architecture added and, installed, the cross compiler g++-<triplet> (the
# triplet below) and the -dev packages of the libraries KOR links for armhf
# (those libkor-dev depends on, each with :armhf).
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=<kor prefix>/share/kor/toolchains/armhf.cmake
# Its settings and what it does: debian-cross.cmake beside it.
set(KOR_CROSS_TRIPLET arm-linux-gnueabihf)
set(KOR_CROSS_PROCESSOR armv7l)
set(KOR_CROSS_QEMU qemu-arm)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
