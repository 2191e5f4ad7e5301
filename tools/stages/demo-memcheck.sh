#!/usr/bin/env bash
# Runs the real demo with the data files the build made under valgrind's
# memcheck and fails on any invalid read or write or use of uninitialised
# memory. CTest runs it once per SDL implementation (stage.memcheck.classic,
# stage.memcheck.compat, cmake/stages.cmake), which comes in the environment
# (LD_LIBRARY_PATH). The capture library's virtual clock makes the run take
# no real waiting time. Leaks are not counted: the demo keeps what it loaded
# until the process ends.
#   tools/stages/demo-memcheck.sh ROOT BUILD_DIR
set -uo pipefail

root=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
# shellcheck source=tools/lib/common.sh
. "$root/tools/lib/common.sh"
capture=$build/tests/e2e/libkor_capture.so
tag="demo-memcheck${LD_LIBRARY_PATH:+ ($LD_LIBRARY_PATH)}"

command -v valgrind >/dev/null 2>&1 || kor_fail "$tag" "valgrind is not installed"
for f in "$build/kor-demo" "$build/demo-data/2d/sprites/espiral/info" "$capture"; do
  [ -e "$f" ] || kor_fail "$tag" "$f is missing; build kor-demo, kor_demo_data and kor_capture"
done

run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
cp "$build/kor-demo" "$run/"
cp -R "$build/demo-data/." "$run/"
log=$run/valgrind.log
(cd "$run" && env LD_PRELOAD="$capture" KOR_CAPTURE_CLOCK=0 \
   valgrind --tool=memcheck --error-exitcode=99 --leak-check=no --track-origins=yes \
            --num-callers=30 --log-file="$log" ./kor-demo >"$run/out.txt")
status=$?
summary=$(grep -E 'ERROR SUMMARY' "$log" | tail -n 1 | sed 's/^==[0-9]*== //')
if [ $status -ne 0 ] || ! grep -qx 'Game closed' "$run/out.txt"; then
  grep -E -A14 'Invalid|uninitialised|Conditional jump' "$log" | head -n 60 | sed 's/^/    /'
  kor_fail "$tag" "status $status: $summary"
fi
kor_pass "$tag" "$summary"
