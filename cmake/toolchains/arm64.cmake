# CMake toolchain file: cross-builds for 64-bit ARM (Debian's arm64) on a
# Debian machine with the arm64 architecture added and, installed, the
# cross compiler g++-<triplet> (the triplet below) and the -dev packages of
# the libraries KOR links for arm64 (those libkor-dev depends on, each with
# :arm64).
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=<kor prefix>/share/kor/toolchains/arm64.cmake
# Its settings and what it does: debian-cross.cmake beside it.
set(KOR_CROSS_TRIPLET aarch64-linux-gnu)
set(KOR_CROSS_PROCESSOR aarch64)
set(KOR_CROSS_QEMU qemu-aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
