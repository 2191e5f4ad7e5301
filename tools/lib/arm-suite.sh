#!/usr/bin/env bash
# Runs inside an architecture's Debian root (tools/stages/arm-run.sh enters
# it, with the project at its own path and the kernel running the
# architecture's programs through qemu-user) one step of the ARM stage:
#   build          cross-builds the toolkit, both demos and the test suite
#                  with the project's toolchain file, warnings as errors
#   tests VARIANT  runs the cross build's suite on one SDL implementation
#                  (its CTest label: classic or compat)
#   demo           runs the demo and the handheld demo once under the
#                  capture library's virtual clock (screenshots saved)
#   bounce         installs the build, builds examples/bounce with the
#                  installed toolchain file and package, and runs it
#   arm-suite.sh STEP ARCH TRIPLET ROOT WORK JOBS [VARIANT]
# Exits 0 when the step passed; what it found goes into WORK/STEP.detail
# (WORK/tests-VARIANT.detail), its logs into WORK/*.log.
set -uo pipefail

step=$1 arch=$2 triplet=$3 root=$4 work=$5 jobs=$6 variant=${7:-}
# shellcheck source=tools/lib/common.sh
. "$root/tools/lib/common.sh"
# shellcheck source=tools/lib/game-checks.sh
. "$root/tools/lib/game-checks.sh"
build=$work/build
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# The step's outcome: its detail, and the exit status.
done_with() {  # status detail
  printf '%s\n' "$2" >"$work/$step${variant:+-$variant}.detail"
  exit "$1"
}

build_step() {
  # Warnings are errors, as on this machine's own build.
  rm -rf "$build"
  if ! cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$arch.cmake" \
         -DKOR_WERROR=ON -DKOR_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/configure.log" 2>&1; then
    kor_show_log "$work/configure.log"
    done_with 1 "configure failed (log: $work/configure.log)"
  fi
  if ! cmake --build "$build" -j"$jobs" >"$work/build.log" 2>&1; then
    kor_show_log "$work/build.log"
    done_with 1 "build failed (log: $work/build.log)"
  fi
  done_with 0 ""
}

# The cross build's own CTest carries the variants: its tests labelled
# VARIANT, the check of the SDL implementation loaded among them.
tests_step() {
  local log=$work/ctest-$variant.log
  (cd "$build" && ctest -L "^$variant\$" --no-tests=error --output-on-failure -j"$jobs" --timeout 300) >"$log" 2>&1
  local rc=$?
  local summary
  summary=$(grep -E 'tests passed|tests failed' "$log" | tail -n 1)
  tail -n 3 "$log"
  if [ $rc -ne 0 ]; then
    grep -E '^\s+[0-9]+ - |Failure|FAILED|ERROR' "$log" | head -n 40 | sed 's/^/    /'
    done_with 1 "${summary:-ctest failed} (log: $log)"
  fi
  done_with 0 "$(grep -oE 'out of [0-9]+' <<<"$summary" | grep -oE '[0-9]+') tests"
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
  [ $demo_ok -eq 1 ] || done_with 1 "a demo failed (logs: $work/kor-demo*.log)"
  done_with 0 "screenshots in $work/screenshots-*"
}

# A game built for the architecture with the installed toolchain file.
bounce_step() {
  prefix=$work/prefix
  out=$work/bounce
  rm -rf "$prefix" "$out"
  toolchain=$prefix/share/kor/toolchains/$arch.cmake
  why=
  if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    kor_show_log "$work/install.log"; why="cmake --install failed"
  elif [ ! -f "$toolchain" ]; then
    why="$toolchain is not installed"
  # The compilers named with a directory (KOR_CROSS_PREFIX), as for a
  # toolchain that is not on PATH.
  elif ! cmake -S "$root/examples/bounce" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
         -DKOR_CROSS_PREFIX="/usr/bin/$triplet-" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS=-Werror \
         >"$work/bounce-configure.log" 2>&1; then
    kor_show_log "$work/bounce-configure.log"; why="configuring examples/bounce failed"
  elif ! cmake --build "$out" -j"$jobs" >"$work/bounce-build.log" 2>&1; then
    kor_show_log "$work/bounce-build.log"; why="building examples/bounce failed"
  else
    # The ELF header's machine field: 0x28 ARM, 0xb7 AArch64.
    machine=$(od -An -tx1 -j18 -N1 "$out/bounce" | tr -d ' ')
    want=28
    [ "$arch" = arm64 ] && want=b7
    if [ "$machine" != "$want" ]; then
      why="bounce was built for ELF machine 0x$machine, not 0x$want"
    elif ! hits=$(kor_check_bounce "$out/bounce" 300 "$work/bounce-run.log" 2>&1); then
      echo "$hits"; why="bounce failed or did not find its background intact"
    fi
  fi
  [ -z "$why" ] || done_with 1 "$why"
  done_with 0 "bounce: 300 frames, $hits collisions"
}

case "$step" in
  build) build_step ;;
  tests) tests_step ;;
  demo) demo_step ;;
  bounce) bounce_step ;;
  *) echo "arm-suite.sh: unknown step '$step'" >&2; exit 2 ;;
esac
