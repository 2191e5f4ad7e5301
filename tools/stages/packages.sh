#!/usr/bin/env bash
# stage: Debian packages
# Builds the Debian packages (tools/build-debs, lintian errors fail it),
# installs them with apt into a fresh Debian 12 root, and there builds
# examples/bounce, examples/catch and examples/level from the installed sources in
# /usr/share/kor/examples, through pkg-config and through find_package(KOR),
# and runs them headless: bounce must keep its background, catch must report
# its score and save a drawn screenshot; kor-sprite checks the installed
# demo's spiral and the installed demo runs. The root is a copy of a
# pristine one kept under build/packages (made once with debootstrap; it
# holds the compilers and, downloaded but not installed, everything the
# packages depend on, so a second run needs no network and apt still
# resolves their dependencies).
#   tools/stages/packages.sh ROOT [BUILD_DIR]
# Where the machine cannot make or enter a root (not root, no debootstrap,
# inside a chroot, no network for a root not yet made) the stage builds and
# lints the packages and skips the rest, saying why (exit status 77).
#   KOR_PACKAGES=require    fail instead of skipping
#   KOR_PACKAGES_BUDGET     seconds for making the pristine root
#                           (default: 300 + 1200 / cores)
# With KOR_STAGE_RESULTS naming a file, one line per result goes there.
set -uo pipefail

root=$(cd "$1" && pwd)
# shellcheck source=tools/lib/common.sh
. "$root/tools/lib/common.sh"
# shellcheck source=tools/lib/debian-root.sh
. "$root/tools/lib/debian-root.sh"
work=$root/build/packages
pristine=$work/pristine
fresh=$work/root
jobs=$(kor_jobs)
budget=${KOR_PACKAGES_BUDGET:-$((300 + 1200 / jobs))}
mkdir -p "$work"

fail() {  # name detail
  echo "packages: FAIL: $1: $2"
  kor_stage_record FAIL "$1" "$2"
  exit 1
}
skip() {  # reason
  kor_stage_skip KOR_PACKAGES packages "packages installed in a fresh root" "$1"
}

# --- Build and lint ---
if ! bash "$root/tools/build-debs" >"$work/build-debs.log" 2>&1; then
  tail -n 30 "$work/build-debs.log" | sed 's/^/    /'
  fail "Debian packages built and linted" "tools/build-debs failed (log: $work/build-debs.log)"
fi
debs=("$root"/build/debs/libkor-dev_*.deb "$root"/build/debs/kor_*.deb)
for deb in "${debs[@]}"; do
  [ -f "$deb" ] || fail "Debian packages built and linted" "no $(basename "$deb")"
done
lint=$(grep -c '^[EW]: ' "$root/build/debs/lintian.log" || true)
names=$(for deb in "${debs[@]}"; do basename "$deb"; done | tr '\n' ' ')
echo "packages: built $names"
echo "packages: lintian: $lint errors and warnings"
# Each package must hold what it is for.
contents() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|'; }
dev=$(contents "${debs[0]}")
tool=$(contents "${debs[1]}")
has() {  # listing package pattern
  grep -qE "^$3\$" <<<"$1" || fail "Debian packages built and linted" "$2 holds nothing matching $3"
}
for want in /usr/include/kor/kor.h '/usr/lib/[^/]+/libkor\.a' '/usr/lib/[^/]+/pkgconfig/kor\.pc' \
            '/usr/lib/[^/]+/cmake/KOR/KORConfig\.cmake' '/usr/share/kor/toolchains/.+\.cmake' \
            /usr/share/kor/examples/bounce/bounce.cpp /usr/share/kor/examples/catch/catch.cpp \
            /usr/share/kor/examples/level/level.cpp /usr/share/kor/examples/level/data/level.tmx \
            /usr/share/man/man7/kor.7.gz; do
  has "$dev" libkor-dev "$want"
done
for want in /usr/bin/kor-sprite /usr/bin/kor-demo /usr/share/man/man1/kor-sprite.1.gz /usr/share/man/man6/kor-demo.6.gz \
            /usr/share/kor/demo/2d/sprites/espiral/info; do
  has "$tool" kor "$want"
done
kor_stage_record PASS "Debian packages built and linted" "lintian: no errors, $lint lines E/W"

# --- A fresh root ---
if why=$(kor_root_chroot_unusable); then
  skip "$why"
fi
mirror=${KOR_PACKAGES_MIRROR:-$(kor_root_mirror)} || skip "this machine's apt sources name no Debian archive"
security=$(kor_root_mirror security) || security=

# Everything the packages depend on, from their control fields.
depends=$(for deb in "${debs[@]}"; do dpkg-deb -f "$deb" Depends; done |
          tr ',' '\n' | sed 's/([^)]*)//; s/|.*//; s/^ *//; s/ *$//' | grep -v '^$' | sort -u | tr '\n' ' ')
tools_wanted=(g++ cmake make)
recipe="Debian 12 minbase from $mirror${security:+ and $security}; installed: ${tools_wanted[*]}; downloaded: $depends"

exec 9>"$work/root.lock"
flock 9
if ! kor_root_ready "$pristine" "$recipe"; then
  kor_root_reachable "$mirror" || skip "no network: the Debian archive $mirror does not answer, and the root is not made yet"
  echo "packages: making the pristine root $pristine (budget $budget s)"
  # The script runs in its own shell, under the time limit.
  # shellcheck disable=SC2016
  if ! timeout -k 10 "$budget" bash -c '
         set -e
         . "$1/tools/lib/debian-root.sh"
         pristine=$2 mirror=$3 security=$4 depends=$5 tools=$6 recipe=$7
         kor_root_bootstrap "$pristine" "$mirror"
         kor_root_sources "$pristine" "$mirror" "$security"
         kor_root_apt "$pristine" update
         kor_root_apt "$pristine" dist-upgrade
         # shellcheck disable=SC2086
         kor_root_apt "$pristine" install $tools
         # shellcheck disable=SC2086
         kor_root_apt "$pristine" install --download-only $depends
         kor_root_done "$pristine" "$recipe"' make-pristine \
       "$root" "$pristine" "$mirror" "$security" "$depends" "${tools_wanted[*]}" "$recipe" >"$work/pristine.log" 2>&1; then
    tail -n 20 "$work/pristine.log" | sed 's/^/    /'
    fail "packages installed in a fresh root" "making the pristine root failed (log: $work/pristine.log)"
  fi
fi
if ! kor_root_chroot "$pristine" true >"$work/enter.log" 2>&1; then
  skip "the root cannot be entered here ($(tail -n 1 "$work/enter.log"))"
fi

echo "packages: a fresh root in $fresh"
kor_root_copy "$pristine" "$fresh" || fail "packages installed in a fresh root" "copying the pristine root"
mkdir -p "$fresh/tmp/debs"
cp "${debs[@]}" "$fresh/tmp/debs/"
inside=()
for deb in "${debs[@]}"; do inside+=("/tmp/debs/$(basename "$deb")"); done
if ! kor_root_apt "$fresh" install "${inside[@]}" >"$work/apt-install.log" 2>&1; then
  tail -n 20 "$work/apt-install.log" | sed 's/^/    /'
  fail "packages installed in a fresh root" "apt could not install the packages (log: $work/apt-install.log)"
fi
echo "packages: apt installed ${names}with their dependencies"

# Inside the root: the installed examples, copied out of /usr/share, built
# both ways and run.
cp "$root/tools/support/png_colours.cpp" "$fresh/tmp/png_colours.cpp"
cp "$root/tools/lib/game-checks.sh" "$fresh/tmp/game-checks.sh"
cat >"$fresh/tmp/use-packages.sh" <<'INSIDE'
set -euo pipefail
. /tmp/game-checks.sh
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
say() { echo "packages: $*"; }
work=/tmp/use
rm -rf "$work" && mkdir -p "$work" && cd "$work"
cp -R /usr/share/kor/examples/. "$work/"
pkg-config --exists kor || { echo "pkg-config finds no kor"; exit 1; }
g++ -std=c++17 -O2 /tmp/png_colours.cpp -o png_colours $(pkg-config --cflags --libs kor)
for game in bounce catch level; do
  cmake -S "$game" -B "$game/build-cmake" -DCMAKE_CXX_FLAGS=-Werror >"$game-cmake.log" 2>&1 &&
    cmake --build "$game/build-cmake" >>"$game-cmake.log" 2>&1 || { tail -n 20 "$game-cmake.log"; exit 1; }
  grep -q '^KOR_DIR:PATH=/usr/lib/.*/cmake/KOR$' "$game/build-cmake/CMakeCache.txt" ||
    { echo "find_package(KOR) did not find the packaged KOR"; exit 1; }
  mkdir -p "$game/build-make"
  (cd "$game/build-make" && make -f ../Makefile CXXFLAGS="-O2 -Wall -Wextra -Werror") >"$game-make.log" 2>&1 ||
    { tail -n 20 "$game-make.log"; exit 1; }
done
for way in cmake make; do
  hits=$(kor_check_bounce "bounce/build-$way/bounce" 300 "bounce-$way.log")
  say "bounce ($way): 300 frames, $hits collisions, background intact"
  played=$(kor_check_catch "catch/build-$way/catch" 800x600 ./png_colours "$work/catch-$way.png" "catch-$way.log")
  say "catch ($way): $played"
  played=$(kor_check_level "level/build-$way/level" ./png_colours "$work/level-$way.png" "level-$way.log")
  say "level ($way): $played"
done
kor-sprite check /usr/share/kor/demo/2d/sprites/espiral | tail -n 1 | grep -q 'loads clean$'
say "kor-sprite checks the packaged spiral clean"
kor_check_demo kor-demo "$work/demo.log"
say "the packaged kor-demo ran and closed"
INSIDE
if ! kor_root_chroot "$fresh" bash /tmp/use-packages.sh >"$work/use.log" 2>&1; then
  tail -n 30 "$work/use.log" | sed 's/^/    /'
  fail "packages installed in a fresh root" "building or running the examples against the packages failed (log: $work/use.log)"
fi
grep '^packages: ' "$work/use.log"
kor_stage_record PASS "packages installed in a fresh root" "bounce, catch and level built with pkg-config and find_package, run headless"
echo "packages: PASS"
