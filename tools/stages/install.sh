#!/usr/bin/env bash
# Installs KOR into a temporary prefix and moves it elsewhere (the installed
# files must find each other by relative paths), builds examples/bounce,
# examples/catch and examples/level against it through the CMake package and through
# pkg-config (catch with g++ and with clang++), runs them headless, runs the installed demo through its
# launcher, and runs the installed kor-sprite on the demo's spiral.
#   tools/stages/install.sh ROOT [BUILD_DIR]
# BUILD_DIR is a configured and built tree to install from; without one (or
# when it predates the install rules) a fresh build is made. The version
# expected is the build's (KOR_VERSION in its generated kor_version.h);
# sdl12-compat is looked for in KOR_COMPAT_DIR (CTest sets it from the
# configure step), else where the tree installed from found it.
set -uo pipefail

root=$(cd "$1" && pwd)
build=${2:-}
work=$root/build/h-install
frames=300
# shellcheck source=tools/lib/common.sh
. "$root/tools/lib/common.sh"
# shellcheck source=tools/lib/game-checks.sh
. "$root/tools/lib/game-checks.sh"
jobs=$(kor_jobs)
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
unset PKG_CONFIG_PATH CMAKE_PREFIX_PATH

fail() {
  kor_fail install "$*"
}

mkdir -p "$work"

# The tree to install from.
if [ -n "$build" ] && [ -f "$build/libkor.a" ] && grep -q KORTargets "$build/cmake_install.cmake" 2>/dev/null; then
  src=$build
  echo "install: installing from $src"
else
  src=$work/lib
  echo "install: building afresh in $src"
  cmake -S "$root" -B "$src" -DKOR_WERROR=ON -DKOR_BUILD_TESTS=OFF -DKOR_BUILD_BENCH=OFF \
        >"$work/configure.log" 2>&1 || { kor_show_log "$work/configure.log"; fail "configure"; }
  cmake --build "$src" -j"$jobs" >"$work/build.log" 2>&1 || { kor_show_log "$work/build.log"; fail "build"; }
fi
compat_dir=${KOR_COMPAT_DIR:-$(kor_cache_value "$src" KOR_COMPAT_DIR)}

# Install, then move the tree away from where it was installed.
staged=$work/staged
prefix=$work/prefix
rm -rf "$staged" "$prefix"
cmake --install "$src" --prefix "$staged" >"$work/install.log" 2>&1 || { kor_show_log "$work/install.log"; fail "cmake --install"; }
mv "$staged" "$prefix"

pcfile=$(find "$prefix" -name kor.pc -path '*/pkgconfig/*' | head -n 1)
configfile=$(find "$prefix" -name KORConfig.cmake | head -n 1)
for f in "$pcfile" "$configfile" "$prefix/include/kor/kor.h" "$prefix/include/kor/video/video_sprites.h" \
         "$prefix/include/kor/engine/engine_base.h" "$prefix/bin/kor-demo"; do
  { [ -n "$f" ] && [ -e "$f" ]; } || fail "missing from the install: ${f:-kor.pc or KORConfig.cmake}"
done
[ -n "$(find "$prefix" -name libkor.a)" ] || fail "libkor.a missing from the install"
# Only the public headers: none of base/internal/ (a public header may share
# an internal one's name, as engine/engine_file.h does), and none that
# includes one.
internal=$(cd "$root/base/internal" && ls -- *.h)
for h in $internal; do
  [ -z "$(find "$prefix/include" -name "$h" -exec cmp -s {} "$root/base/internal/$h" \; -print)" ] ||
    fail "the internal header $h is installed"
done
[ ! -e "$prefix/include/kor/internal" ] || fail "include/kor/internal is installed"
if grep -rlE '#include *"internal/' "$prefix/include/kor"; then
  fail "installed headers (above) include internal ones"
fi
if grep -rlF -e "$root" -e "$staged" "$(dirname "$pcfile")" "$(dirname "$configfile")"; then
  fail "installed package files name build or install paths (above)"
fi
pcdir=$(dirname "$pcfile")
version=$(PKG_CONFIG_PATH=$pcdir pkg-config --modversion kor) || fail "pkg-config cannot read kor.pc"
expected=$(sed -n 's/^#define KOR_VERSION "\(.*\)"$/\1/p' "$src/generated/kor_version.h")
[ -n "$expected" ] || fail "no KOR_VERSION in $src/generated/kor_version.h"
[ "$version" = "$expected" ] || fail "kor.pc says version '$version', expected $expected"
echo "install: installed KOR $version, moved to $prefix"
# The manuals carry the build's version, filled in when configuring.
mapfile -t manuals < <(find "$prefix" -path '*/man/man[0-9]/*' -type f)
[ ${#manuals[@]} -eq 3 ] || fail "the install holds ${#manuals[@]} manuals, not kor(7), kor-demo(6) and kor-sprite(1)"
for page in "${manuals[@]}"; do
  head -n 1 "$page" | grep -qF "\"KOR $expected\"" || fail "$(basename "$page") does not say KOR $expected: $(head -n 1 "$page")"
done

# Runs bounce headless and checks its closing lines; echoes the collision count.
run_bounce() {  # name program [VAR=value ...]
  local name=$1 program=$2
  shift 2
  kor_check_bounce "$program" "$frames" "$work/$name.log" "$@"
}

# bounce through find_package(KOR).
rm -rf "$work/bounce-cmake"
cmake -S "$root/examples/bounce" -B "$work/bounce-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_CXX_FLAGS=-Werror >"$work/bounce-cmake-configure.log" 2>&1 ||
  { kor_show_log "$work/bounce-cmake-configure.log"; fail "configuring examples/bounce with find_package(KOR)"; }
kor_dir=$(sed -n 's/^KOR_DIR:PATH=//p' "$work/bounce-cmake/CMakeCache.txt")
[ "$kor_dir" = "$(dirname "$configfile")" ] || fail "find_package(KOR) found '$kor_dir', not the test install"
cmake --build "$work/bounce-cmake" >"$work/bounce-cmake-build.log" 2>&1 ||
  { kor_show_log "$work/bounce-cmake-build.log"; fail "building examples/bounce with find_package(KOR)"; }
hits_cmake=$(run_bounce bounce-cmake "$work/bounce-cmake/bounce") || fail "bounce built with find_package(KOR)"
echo "install: find_package(KOR): bounce ran $frames frames, $hits_cmake collisions, background intact"

# bounce through pkg-config --cflags --libs kor.
rm -rf "$work/bounce-pkgconfig"
mkdir -p "$work/bounce-pkgconfig"
(cd "$work/bounce-pkgconfig" && PKG_CONFIG_PATH=$pcdir make -f "$root/examples/bounce/Makefile" \
   CXXFLAGS="-O2 -Wall -Wextra -Werror") >"$work/bounce-pkgconfig-build.log" 2>&1 ||
  { kor_show_log "$work/bounce-pkgconfig-build.log"; fail "building examples/bounce with pkg-config"; }
[ "$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=pcfiledir kor)" = "$pcdir" ] ||
  fail "pkg-config found another kor.pc than the test install's"
hits_pc=$(run_bounce bounce-pkgconfig "$work/bounce-pkgconfig/bounce") || fail "bounce built with pkg-config"
echo "install: pkg-config: bounce ran $frames frames, $hits_pc collisions, background intact"
[ "$hits_cmake" = "$hits_pc" ] || fail "the two builds of bounce counted $hits_cmake and $hits_pc collisions"

if [ -d "$compat_dir" ]; then
  hits_compat=$(run_bounce bounce-compat "$work/bounce-pkgconfig/bounce" LD_LIBRARY_PATH="$compat_dir") ||
    fail "bounce on sdl12-compat"
  [ "$hits_compat" = "$hits_pc" ] || fail "bounce on sdl12-compat counted $hits_compat collisions, not $hits_pc"
  echo "install: sdl12-compat: bounce ran $frames frames, $hits_compat collisions, background intact"
fi

# catch through find_package(KOR) (800x600x32) and through pkg-config, for the
# desktop and for the handheld's 320x240x16 display (HANDHELD=1), with g++ and
# with clang++ (whose default standard is older than the headers need: catch's
# build asks for none, so the package and kor.pc must bring C++17); each plays
# itself for 600 frames on both SDL implementations, side by side, and saves
# its last frame, which must show more than a blank screen.
clangxx=$(command -v clang++ || command -v clang++-14) || fail "clang++ is not installed (tools/setup-deps installs clang-14)"
for compiler in g++ clang; do
  name=cmake cxx=g++
  [ "$compiler" = clang ] && name=clang-cmake cxx=$clangxx
  rm -rf "$work/catch-$name"
  { cmake -S "$root/examples/catch" -B "$work/catch-$name" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
          -DCMAKE_CXX_FLAGS=-Werror >"$work/catch-$name-configure.log" 2>&1 &&
      cmake --build "$work/catch-$name" >"$work/catch-$name-build.log" 2>&1; } ||
    { cat "$work/catch-$name-configure.log" >>"$work/catch-$name-build.log"; kor_show_log "$work/catch-$name-build.log"; fail "building examples/catch with find_package(KOR) and $cxx"; }
done
for variant in pkgconfig handheld clang-pkgconfig; do
  target='' cxx=g++
  [ "$variant" = handheld ] && target=HANDHELD=1
  [ "$variant" = clang-pkgconfig ] && cxx=$clangxx
  rm -rf "$work/catch-$variant"
  mkdir -p "$work/catch-$variant"
  (cd "$work/catch-$variant" && PKG_CONFIG_PATH=$pcdir make -f "$root/examples/catch/Makefile" CXX="$cxx" \
     CXXFLAGS="-O2 -Wall -Wextra -Werror" ${target:+"$target"}) \
     >"$work/catch-$variant-build.log" 2>&1 ||
    { kor_show_log "$work/catch-$variant-build.log"; fail "building examples/catch ($variant) with pkg-config and $cxx"; }
done
checker=$work/png_colours
read -ra kor_flags <<<"$(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs kor)"
g++ -std=c++17 -O2 "$root/tools/support/png_colours.cpp" -o "$checker" "${kor_flags[@]}" >"$work/png-colours-build.log" 2>&1 ||
  { kor_show_log "$work/png-colours-build.log"; fail "building the screenshot checker"; }
declare -a catch_runs=("cmake:$work/catch-cmake/catch:800x600" "pkgconfig:$work/catch-pkgconfig/catch:800x600"
                       "handheld:$work/catch-handheld/catch:320x240" "clang-cmake:$work/catch-clang-cmake/catch:800x600"
                       "clang-pkgconfig:$work/catch-clang-pkgconfig/catch:800x600")
declare -a catch_pids=()
for run in "${catch_runs[@]}"; do
  IFS=: read -r name program size <<<"$run"
  for impl in classic compat; do
    libs=
    [ "$impl" = compat ] && { [ -d "$compat_dir" ] || continue; libs=$compat_dir; }
    kor_check_catch "$program" "$size" "$checker" "$work/catch-$name-$impl.png" "$work/catch-$name-$impl.log" \
      ${libs:+LD_LIBRARY_PATH=$libs} >"$work/catch-$name-$impl.result" &
    catch_pids+=("$!:$name:$impl")
  done
done
for entry in "${catch_pids[@]}"; do
  IFS=: read -r pid name impl <<<"$entry"
  wait "$pid" || fail "catch ($name, $impl)"
  echo "install: catch ($name, $impl): $(cat "$work/catch-$name-$impl.result")"
done

# level through find_package(KOR) and through pkg-config: each plays itself
# over its map on both SDL implementations and must reach the goal.
rm -rf "$work/level-cmake" "$work/level-pkgconfig"
{ cmake -S "$root/examples/level" -B "$work/level-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_CXX_FLAGS=-Werror >"$work/level-cmake-configure.log" 2>&1 &&
    cmake --build "$work/level-cmake" >"$work/level-cmake-build.log" 2>&1; } ||
  { cat "$work/level-cmake-configure.log" >>"$work/level-cmake-build.log"; kor_show_log "$work/level-cmake-build.log"; fail "building examples/level with find_package(KOR)"; }
mkdir -p "$work/level-pkgconfig"
(cd "$work/level-pkgconfig" && PKG_CONFIG_PATH=$pcdir make -f "$root/examples/level/Makefile" \
   CXXFLAGS="-O2 -Wall -Wextra -Werror") >"$work/level-pkgconfig-build.log" 2>&1 ||
  { kor_show_log "$work/level-pkgconfig-build.log"; fail "building examples/level with pkg-config"; }
for name in cmake pkgconfig; do
  for impl in classic compat; do
    libs=
    [ "$impl" = compat ] && { [ -d "$compat_dir" ] || continue; libs=$compat_dir; }
    played=$(kor_check_level "$work/level-$name/level" "$checker" "$work/level-$name-$impl.png" "$work/level-$name-$impl.log" \
      ${libs:+LD_LIBRARY_PATH=$libs}) || fail "level ($name, $impl)"
    echo "install: level ($name, $impl): $played"
  done
done

# The installed demo, started through its launcher from another directory.
{ [ -f "$prefix/share/kor/demo/fonts/FreeSans.ttf" ] && [ -f "$prefix/share/kor/demo/2d/sprites/espiral/info" ]; } ||
  fail "the demo's data files are missing from $prefix/share/kor/demo"
kor_check_demo "$prefix/bin/kor-demo" "$work/demo.log" || fail "the installed kor-demo"
echo "install: the installed kor-demo ran from its data directory and closed"

# The sprite tool and its manual: it checks the installed demo's spiral
# (clean), previews it and cuts a sheet into an info file, from elsewhere.
sprite=$prefix/bin/kor-sprite
man1=$(find "$prefix" -path '*/man1/kor-sprite.1' | head -n 1)
[ -x "$sprite" ] || fail "bin/kor-sprite missing from the install"
[ -n "$man1" ] || fail "the kor-sprite(1) manual is missing from the install"
if command -v groff >/dev/null; then
  warnings=$(groff -man -ww -z "$man1" 2>&1)
  [ -z "$warnings" ] || { printf '%s\n' "$warnings" | sed 's/^/    /'; fail "kor-sprite(1) has roff warnings"; }
fi
{ (cd / && "$sprite" --help) >"$work/sprite-help.log" 2>&1 && grep -q '^Usage: kor-sprite check DIR' "$work/sprite-help.log"; } ||
  { kor_show_log "$work/sprite-help.log"; fail "kor-sprite --help"; }
spiral=$prefix/share/kor/demo/2d/sprites/espiral
(cd / && "$sprite" check "$spiral") >"$work/sprite-check.log" 2>&1 ||
  { kor_show_log "$work/sprite-check.log"; fail "kor-sprite check of the installed spiral"; }
grep -q 'loads clean$' "$work/sprite-check.log" || { kor_show_log "$work/sprite-check.log"; fail "kor-sprite check: the spiral does not load clean"; }
rm -f "$work/spiral.png"
{ (cd / && "$sprite" preview "$spiral" "$work/spiral.png" --scale 2) >"$work/sprite-preview.log" 2>&1 && [ -s "$work/spiral.png" ]; } ||
  { kor_show_log "$work/sprite-preview.log"; fail "kor-sprite preview of the installed spiral"; }
{ (cd / && "$sprite" grid "$spiral/espiral00.png" 25 25) >"$work/sprite-grid.log" 2>/dev/null && grep -q '^FILES: [1-9]' "$work/sprite-grid.log"; } ||
  { kor_show_log "$work/sprite-grid.log"; fail "kor-sprite grid"; }
echo "install: kor-sprite and kor-sprite(1) installed; the spiral checks clean, previews and cuts into cells"
kor_pass install "find_package and pkg-config (g++ and clang++), bounce and catch on both SDL implementations, the demo and kor-sprite"
