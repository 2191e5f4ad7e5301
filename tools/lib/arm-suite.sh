#!/usr/bin/env bash
# Runs inside a Debian root of the ARM stage (tools/stages/arm-run.sh enters
# it, with the project at its own path and the kernel running the
# architecture's programs through qemu-user) one step of the stage:
#   build          cross-builds the toolkit, both demos and the test suite
#                  with the architecture's preset (its toolchain file,
#                  warnings as errors), in its tree kept between runs
#   tests VARIANT  runs the cross build's suite on one SDL implementation
#                  (its CTest label: classic or compat), CTest's results in
#                  WORK/ctest-VARIANT.xml and .json for arm-run.sh to read
#   demo           runs the demo and the handheld demo once under the
#                  capture library's virtual clock (screenshots saved)
#   bounce         in the recipe's root, in WORK/recipe (a fresh copy of
#                  the tree): the build block of docs/handheld.md's recipe
#                  as it is written there, then examples/bounce built once
#                  more with the compilers named with a directory
#                  (KOR_CROSS_PREFIX) and warnings as errors; bounce run
#   arm-suite.sh STEP ARCH ROOT WORK JOBS TAG [VARIANT]
# Every step but tests ends with its result line (kor_pass, kor_fail of
# tools/lib/common.sh) under TAG; its logs go into WORK/*.log.
set -uo pipefail

step=$1 arch=$2 root=$3 work=$4 jobs=$5 tag=$6 variant=${7:-}
# shellcheck source=tools/lib/arm.sh
. "$root/tools/lib/arm.sh"
# shellcheck source=tools/lib/game-checks.sh
. "$root/tools/lib/game-checks.sh"
triplet=$(kor_arm_triplet "$arch")
build=$(kor_arm_build_dir "$arch")
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
start=$SECONDS

# Fails the step with WHY and the end of LOG.
failed() {  # log why
  kor_show_log "$1"
  kor_fail "$tag" "$2 (log: $1)"
}

build_step() {
  # A tree configured from another checkout (a copied build/) is made anew.
  local home
  home=$(kor_cache_value "$build" CMAKE_HOME_DIRECTORY)
  if [ -n "$home" ] && [ "$home" != "$root" ]; then
    echo "arm: $build was configured from $home: making it anew"
    rm -rf "$build"
  fi
  (cd "$root" && cmake --preset "$arch") >"$work/configure.log" 2>&1 || failed "$work/configure.log" "configure failed"
  (cd "$root" && cmake --build --preset "$arch" -j"$jobs") >"$work/build.log" 2>&1 || failed "$work/build.log" "build failed"
  kor_pass "$tag" "$((SECONDS - start)) s"
}

# The cross build's own CTest carries the variants: its tests labelled
# VARIANT, the check of the SDL implementation loaded among them.
tests_step() {
  local log=$work/ctest-$variant.log junit=$work/ctest-$variant.xml listing=$work/ctest-$variant.json
  rm -f "$junit" "$listing"
  ctest --test-dir "$build" -L "^$variant\$" --show-only=json-v1 >"$listing" 2>"$log"
  ctest --test-dir "$build" -L "^$variant\$" --no-tests=error --output-on-failure -j"$jobs" --timeout 300 \
    --output-junit "$junit" >>"$log" 2>&1
}

# The demos with the data files the build made for them, their screens saved
# like tools/run-demo --headless saves them; the handheld demo also on each
# handheld profile (tools/run-demo --profile NAME), its screens at the
# profile's display size.
demo_step() {
  demo_ok=1
  for entry in kor-demo kor-demo-handheld kor-demo-handheld:dingux kor-demo-handheld:miyoo; do
    program=${entry%%:*}
    profile=none name=$program
    if [ "$entry" != "$program" ]; then
      profile=${entry#*:}
      name=$program-$profile
    fi
    data=demo-data
    [ "$program" = kor-demo ] || data=demo-data-handheld
    run=$work/run-$name
    shots=$work/screenshots-$name
    rm -rf "$run" "$shots"
    mkdir -p "$run" "$shots"
    cp "$build/$program" "$run/" && cp -R "$build/$data/." "$run/"
    # The capture library is the architecture's: set for the demo only, not
    # for the machine's own timeout and env that start it.
    (cd "$run" && timeout 300 env LD_PRELOAD="$build/tests/e2e/libkor_capture.so" KOR_CAPTURE_CLOCK=0 \
       KOR_CAPTURE_DIR="$shots" KOR_CAPTURE_FORMAT=png KOR_PROFILE="$profile" \
       KOR_CAPTURE_FLIPS="$KOR_DEMO_FLIPS" "./$program") >"$work/$name.log" 2>&1
    status=$?
    last=$(grep -v '^$' "$work/$name.log" | tail -n 1)
    missing=
    for shot in $(kor_demo_shots); do
      [ -s "$shots/$shot.png" ] || missing="$missing $shot.png"
    done
    if [ $status -ne 0 ] || [ "$last" != "Game closed" ] || [ -n "$missing" ] || grep -q ERROR "$work/$name.log"; then
      kor_show_log "$work/$name.log"
      echo "    $name: status $status, last line '$last'${missing:+, screenshots missing:$missing}"
      demo_ok=0
    fi
  done
  [ $demo_ok -eq 1 ] || kor_fail "$tag" "a demo failed (logs: $work/kor-demo*.log)"
  kor_pass "$tag" "screenshots in $work/screenshots-*, $((SECONDS - start)) s"
}

# The recipe of docs/handheld.md as a reader would run it: its build block
# from the top of a fresh copy of the tree, nothing left in its install
# prefix from a run before.
bounce_step() {
  local src=$work/recipe commands prefix
  commands=$(kor_arm_recipe_block build) || kor_fail "$tag" "$arm_recipe_doc holds no build block in its recipe"
  prefix=$(sed -n 's/.*cmake --install .* --prefix \([^ ]*\).*/\1/p' <<<"$commands" | head -n 1)
  [ -n "$prefix" ] || kor_fail "$tag" "the recipe's build block installs with no --prefix"
  [ -d "$src" ] || kor_fail "$tag" "$src, the copy of the tree, is missing"
  rm -rf "$prefix"
  (cd "$src" && CMAKE_BUILD_PARALLEL_LEVEL=$jobs bash -euxc "$commands") >"$work/recipe.log" 2>&1 ||
    failed "$work/recipe.log" "the recipe's build block failed"
  local bounce
  bounce=$(find "$src" -path '*/build/*' -name bounce -type f -perm -u+x | head -n 1)
  [ -n "$bounce" ] || kor_fail "$tag" "the recipe built no bounce under $src"
  # The ELF header's machine field, against one of the target's libraries.
  local machine want
  machine=$(od -An -tx1 -j18 -N1 "$bounce" | tr -d ' ')
  want=$(od -An -tx1 -j18 -N1 "/usr/lib/$triplet/libSDL-1.2.so.0" | tr -d ' ')
  { [ -n "$want" ] && [ "$machine" = "$want" ]; } ||
    kor_fail "$tag" "bounce was built for ELF machine 0x$machine, not 0x$want as /usr/lib/$triplet is"
  # The installed toolchain file once more, its compilers named with a
  # directory (KOR_CROSS_PREFIX), as for a toolchain that is not on PATH.
  local toolchain=$prefix/share/kor/toolchains/$arch.cmake out=$work/bounce-prefix
  [ -f "$toolchain" ] || kor_fail "$tag" "$toolchain is not installed"
  rm -rf "$out"
  { cmake -S "$src/examples/bounce" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DKOR_CROSS_PREFIX="/usr/bin/$triplet-" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS=-Werror &&
      cmake --build "$out" -j"$jobs"; } >"$work/bounce-prefix.log" 2>&1 ||
    failed "$work/bounce-prefix.log" "examples/bounce with KOR_CROSS_PREFIX=/usr/bin/$triplet- failed"
  local hits
  hits=$(kor_check_bounce "$bounce" 300 "$work/bounce-run.log" 2>&1) ||
    { echo "$hits"; kor_fail "$tag" "bounce failed or did not find its background intact"; }
  kor_pass "$tag" "the recipe as written; bounce: 300 frames, $hits collisions, $((SECONDS - start)) s"
}

case "$step" in
  build) build_step ;;
  tests) tests_step ;;
  demo) demo_step ;;
  bounce) bounce_step ;;
  *) echo "arm-suite.sh: unknown step '$step'" >&2; exit 2 ;;
esac
