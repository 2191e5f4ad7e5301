#!/usr/bin/env bash
# Runs inside a fresh Debian root where the packages are installed
# (tools/stages/packages-install.sh copies it there as /tmp/use-packages.sh,
# with game-checks.sh and png_colours.cpp beside it): builds the installed
# examples, copied out of /usr/share/kor/examples, through pkg-config and
# through find_package(KOR) (catch with g++ and with clang++), runs them headless, checks the packaged spiral
# with kor-sprite and runs the packaged demo.
set -euo pipefail
# shellcheck source=tools/lib/game-checks.sh
. /tmp/game-checks.sh
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
say() { echo "packages: $*"; }
work=/tmp/use
rm -rf "$work" && mkdir -p "$work" && cd "$work"
cp -R /usr/share/kor/examples/. "$work/"
pkg-config --exists kor || { echo "pkg-config finds no kor"; exit 1; }
read -r -a kor_flags <<<"$(pkg-config --cflags --libs kor)"
g++ -std=c++17 -O2 /tmp/png_colours.cpp -o png_colours "${kor_flags[@]}"
for game in bounce catch level; do
  { cmake -S "$game" -B "$game/build-cmake" -DCMAKE_CXX_FLAGS=-Werror >"$game-cmake.log" 2>&1 &&
      cmake --build "$game/build-cmake" >>"$game-cmake.log" 2>&1; } || { tail -n 20 "$game-cmake.log"; exit 1; }
  grep -q '^KOR_DIR:PATH=/usr/lib/.*/cmake/KOR$' "$game/build-cmake/CMakeCache.txt" ||
    { echo "find_package(KOR) did not find the packaged KOR"; exit 1; }
  mkdir -p "$game/build-make"
  (cd "$game/build-make" && make -f ../Makefile CXXFLAGS="-O2 -Wall -Wextra -Werror") >"$game-make.log" 2>&1 ||
    { tail -n 20 "$game-make.log"; exit 1; }
done
# catch with clang++ too, whose default standard is older than the headers
# need: the packaged CMake package and kor.pc must bring C++17.
{ cmake -S catch -B catch/build-clang-cmake -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-Werror >catch-clang-cmake.log 2>&1 &&
    cmake --build catch/build-clang-cmake >>catch-clang-cmake.log 2>&1; } || { tail -n 20 catch-clang-cmake.log; exit 1; }
mkdir -p catch/build-clang-make
(cd catch/build-clang-make && make -f ../Makefile CXX=clang++ CXXFLAGS="-O2 -Wall -Wextra -Werror") >catch-clang-make.log 2>&1 ||
  { tail -n 20 catch-clang-make.log; exit 1; }
for way in cmake make; do
  hits=$(kor_check_bounce "bounce/build-$way/bounce" 300 "bounce-$way.log")
  say "bounce ($way): 300 frames, $hits collisions, background intact"
  played=$(kor_check_catch "catch/build-$way/catch" 800x600 ./png_colours "$work/catch-$way.png" "catch-$way.log")
  say "catch ($way): $played"
  played=$(kor_check_catch "catch/build-clang-$way/catch" 800x600 ./png_colours "$work/catch-clang-$way.png" "catch-clang-$way.log")
  say "catch (clang++, $way): $played"
  played=$(kor_check_level "level/build-$way/level" ./png_colours "$work/level-$way.png" "level-$way.log")
  say "level ($way): $played"
done
kor-sprite check /usr/share/kor/demo/2d/sprites/espiral | tail -n 1 | grep -q 'loads clean$'
say "kor-sprite checks the packaged spiral clean"
kor_check_demo kor-demo "$work/demo.log"
say "the packaged kor-demo ran and closed"
