#!/usr/bin/env bash
# stage: demo under valgrind memcheck
# Runs the real demo with the data files the build made under valgrind's
# memcheck, on classic SDL 1.2 and on sdl12-compat, and fails on any invalid
# read or write or use of uninitialised memory. The capture library's
# virtual clock makes the run take no real waiting time. Leaks are not
# counted: the demo keeps what it loaded until the process ends.
#   tools/stages/demo-memcheck.sh ROOT BUILD_DIR
set -uo pipefail

root=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
. "$root/tools/lib/common.sh"
compat_dir=$(kor_compat_dir)
capture=$build/tests/e2e/libkor_capture.so
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

if ! command -v valgrind >/dev/null 2>&1; then
  echo "demo-memcheck: FAIL: valgrind is not installed"
  exit 1
fi
for f in "$build/kor-demo" "$build/demo-data/2d/sprites/espiral/info" "$capture"; do
  [ -e "$f" ] || { echo "demo-memcheck: FAIL: $f is missing; build kor-demo, kor_demo_data and kor_capture"; exit 1; }
done

run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
cp "$build/kor-demo" "$run/"
cp -R "$build/demo-data/." "$run/"

failed=0
for impl in classic sdl12-compat; do
  libs=
  [ "$impl" = classic ] || libs=$compat_dir
  log=$run/valgrind-$impl.log
  (cd "$run" && env LD_LIBRARY_PATH="$libs" LD_PRELOAD="$capture" KOR_CAPTURE_CLOCK=0 \
     valgrind --tool=memcheck --error-exitcode=99 --leak-check=no --track-origins=yes \
              --num-callers=30 --log-file="$log" ./kor-demo >"$run/out-$impl.txt")
  status=$?
  summary=$(grep -E 'ERROR SUMMARY' "$log" | tail -n 1 | sed 's/^==[0-9]*== //')
  if [ $status -ne 0 ] || ! grep -qx 'Game closed' "$run/out-$impl.txt"; then
    echo "demo-memcheck: FAIL on $impl (status $status): $summary"
    grep -E -A14 'Invalid|uninitialised|Conditional jump' "$log" | head -n 60 | sed 's/^/    /'
    failed=1
  else
    echo "demo-memcheck: $impl: $summary"
  fi
done
exit $failed
