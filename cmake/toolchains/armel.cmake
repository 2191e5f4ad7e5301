# CMake toolchain file: cross-builds for 32-bit ARM with software floating
# point (ARMv5TE, Debian's armel: the class of the original handhelds) on a
# Debian machine with the armel architecture added and, installed, the
# cross compiler g++-<triplet> (the triplet below) and the -dev packages of
# the libraries KOR links for armel (those libkor-dev depends on, each with
# :armel).
#   cmake -S . -B build-armel -DCMAKE_TOOLCHAIN_FILE=<kor prefix>/share/kor/toolchains/armel.cmake
# Its settings and what it does: debian-cross.cmake beside it.
set(KOR_CROSS_TRIPLET arm-linux-gnueabi)
set(KOR_CROSS_PROCESSOR armv5tel)
set(KOR_CROSS_QEMU qemu-arm)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
