#!/usr/bin/env bash
# Runs one libFuzzer program (a CTest test of the fuzz build, registered by
# tests/fuzz/CMakeLists.txt, which builds the programs with clang 14,
# AddressSanitizer and UndefinedBehaviorSanitizer from the toolkit's own
# library) on a copy of its seeds for KOR_FUZZ_SECONDS of wall-clock time,
# as KOR_FUZZ_JOBS fork-mode jobs: the runs go side by side, each with its
# share of the processors, so the work done grows with nproc while the time
# stays put. The SDL implementation and the sanitizers' settings come in the
# environment. Fails on any crash, leak, hang (10 s an input) or
# out-of-memory (2 GiB).
#   tools/stages/fuzz.sh PROGRAM WORK_DIR MAX_LEN SEED_DIR...
#   KOR_FUZZ_SECONDS=N   how long it runs (default 60)
set -uo pipefail

program=$1 dir=$2 max_len=$3
shift 3
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tools/lib/common.sh
. "$root/tools/lib/common.sh"
seconds=${KOR_FUZZ_SECONDS:-60}
jobs=${KOR_FUZZ_JOBS:-1}
tag="fuzz $(basename "$dir")"

[ -x "$program" ] || kor_fail "$tag" "$program is not built (cmake --build --preset fuzz)"
rm -rf "$dir"
mkdir -p "$dir/corpus" "$dir/artifacts"
# The fuzzer adds what it finds to its corpus directory: a copy, so that the
# committed seeds stay as they are.
for seeds in "$@"; do
  find "$seeds" -maxdepth 1 -type f ! -name README ! -name LICENSE.md -exec cp {} "$dir/corpus/" \;
done

(cd "$dir" && "$program" -fork="$jobs" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 \
   -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -detect_leaks=1 -max_len="$max_len" \
   -artifact_prefix="$dir/artifacts/" "$dir/corpus") >"$dir/run.log" 2>&1
rc=$?
runs_done=$(grep -oE '^#[0-9]+' "$dir/run.log" | tail -n 1 | tr -d '#')
rate=$(( ${runs_done:-0} / seconds ))
if [ "$rc" -ne 0 ] || ls "$dir/artifacts/"* >/dev/null 2>&1; then
  grep -E 'ERROR|SUMMARY|Test unit written|crash-|leak-|timeout-|oom-' "$dir/run.log" | head -n 20
  echo "keep each input that failed as a regression file (tests/data/image-findings or tests/fuzz/corpus) once fixed"
  kor_fail "$tag" "exit status $rc; inputs in $dir/artifacts (log: $dir/run.log)"
fi
kor_pass "$tag" "${runs_done:-0} runs in $seconds s, $rate exec/s over $jobs jobs ($((rate / jobs)) a job), no crash, leak, hang or out-of-memory"
