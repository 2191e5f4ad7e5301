#!/usr/bin/env bash
# Runs inside an architecture's Debian root (tools/stages/arm.sh enters it,
# with the project at its own path and the kernel running the
# architecture's programs through qemu-user): cross-builds the toolkit, both
# demos and the test suite with the project's toolchain file, runs the suite
# on classic SDL 1.2 and on sdl12-compat, runs the demo and the handheld
# demo once under the capture library's virtual clock (screenshots saved;
# the handheld demo also on each handheld profile),
# and with --bounce installs the build and builds examples/bounce with the
# installed toolchain file and package, and runs it.
#   arm-suite.sh ARCH TRIPLET ROOT WORK JOBS [--bounce]
# Writes one line per result to WORK/results: PASS or FAIL, a tab, what was
# checked, a tab, a detail. Logs go to WORK/*.log.
set -uo pipefail

arch=$1 triplet=$2 root=$3 work=$4 jobs=$5 bounce=${6:-}
# shellcheck source=tools/lib/common.sh
. "$root/tools/lib/common.sh"
# shellcheck source=tools/lib/game-checks.sh
. "$root/tools/lib/game-checks.sh"
build=$work/build
results=$work/results
: >"$results"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

result() {  # PASS|FAIL what [detail]
  printf '%s\t%s\t%s\n' "$1" "ARM $arch: $2" "${3:-}" >>"$results"
  echo "arm-suite $arch: $1 $2${3:+ ($3)}"
}

# The build: warnings are errors, as on this machine's own.
rm -rf "$build"
if ! cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$arch.cmake" \
       -DKOR_WERROR=ON -DKOR_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/configure.log" 2>&1; then
  kor_show_log "$work/configure.log"
  result FAIL "build" "configure failed"
  exit 1
fi
if ! cmake --build "$build" -j"$jobs" >"$work/build.log" 2>&1; then
  kor_show_log "$work/build.log"
  result FAIL "build" "build failed"
  exit 1
fi

# The suite on each SDL implementation, after checking which one loads.
failed=0
compat=$(kor_compat_dir_of "$triplet")
for impl in classic sdl12-compat; do
  libs=
  name="tests, classic SDL 1.2"
  if [ "$impl" = sdl12-compat ]; then
    libs=$compat
    name="tests, sdl12-compat"
  fi
  log=$work/ctest-$impl.log
  got=$(kor_sdl_loaded "$build" LD_LIBRARY_PATH="$libs")
  if [ "${got%% *}" != "$impl" ]; then
    result FAIL "$name" "the programs load '$got', not $impl"
    failed=1
    continue
  fi
  if kor_run_ctest "$build" "$log" "$jobs" LD_LIBRARY_PATH="$libs" >"$log.summary"; then
    result PASS "$name" "$count tests, $got"
  else
    sed 's/^/    /' "$log.summary"
    result FAIL "$name" "$(grep -E 'tests passed' "$log" | tail -n 1)"
    failed=1
  fi
done

# The demos with the data files the build made for them, their screens saved
# like tools/run-demo --headless saves them; the handheld demo also on each
# handheld profile (tools/run-demo --profile NAME), its screens at the
# profile's display size.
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
if [ $demo_ok -eq 1 ]; then
  result PASS "demo and handheld demo" "screenshots in $work/screenshots-*"
else
  result FAIL "demo and handheld demo"
  failed=1
fi

# A game built for the architecture with the installed toolchain file.
if [ "$bounce" = --bounce ]; then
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
  if [ -z "$why" ]; then
    result PASS "examples/bounce with the installed toolchain file" "bounce: 300 frames, $hits collisions"
  else
    result FAIL "examples/bounce with the installed toolchain file" "$why"
    failed=1
  fi
fi
exit $failed
