#!/usr/bin/env bash
# stage: fuzzers (info reader, frame sets, images, replay files; both SDL implementations)
# Builds the libFuzzer targets with clang 14, AddressSanitizer and
# UndefinedBehaviorSanitizer (from the toolkit's sources, not the gcc-built
# library) and runs them side by side for the same wall-clock time: the
# info-file reader in memory, the frame-set loader through files and the image
# loader through its entry points, the last two on classic SDL 1.2 and on
# sdl12-compat. Each run gets an equal share of the machine's cores as libFuzzer
# fork-mode jobs, so the work done grows with nproc while the time stays put.
# Fails on any crash, leak, hang (10 s an input) or out-of-memory (2 GiB).
#   tools/stages/fuzz.sh ROOT [BUILD_DIR]
#   KOR_FUZZ_SECONDS=N   how long every fuzzer runs (default 60)
set -uo pipefail

root=$(cd "$1" && pwd)
out=$root/build/fuzz
seconds=${KOR_FUZZ_SECONDS:-60}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
. "$root/tools/lib/common.sh"
cores=$(kor_jobs)
compat_dir=$(kor_compat_dir)

fail() {
  echo "fuzz: FAIL: $*"
  exit 1
}

command -v clang++-14 >/dev/null || fail "clang++-14 not installed (tools/setup-deps)"
rm -rf "$out"
mkdir -p "$out/obj"

# One set of objects for every target; libFuzzer's driver is linked in last.
flags=(-std=c++17 -g -O1 -fno-omit-frame-pointer "-fsanitize=fuzzer-no-link,address,undefined"
       -fno-sanitize-recover=undefined -DKOR_GP2X_MENU_DIR='"/usr/gp2x"'
       -DKOR_TEST_DATA_DIR="\"$root/tests/data\"" -I"$root" -I"$root/base" -I"$root/tools" -I"$root/tests/support")
read -r -a pkg_cflags <<<"$(pkg-config --cflags sdl SDL_image SDL_ttf SDL_mixer libpng libjpeg)"
read -r -a pkg_libs <<<"$(pkg-config --libs sdl SDL_image SDL_ttf SDL_mixer libpng libjpeg) -lgif"
mapfile -t sources < <(find "$root/base" -name '*.cpp' | sort)
sources+=("$root/tools/support/png_file.cpp" "$root/tools/support/temp_dir.cpp" "$root/tests/support/kor_test.cpp")
build_failed=0
for src in "${sources[@]}" "$root"/tests/fuzz/fuzz_*.cpp; do
  obj="$out/obj/$(basename "$(dirname "$src")")_$(basename "$src" .cpp).o"
  clang++-14 "${flags[@]}" "${pkg_cflags[@]}" -c "$src" -o "$obj" >>"$out/build.log" 2>&1 &
  while [ "$(jobs -rp | wc -l)" -ge "$cores" ]; do wait -n; done
done
wait
objs=()
for src in "${sources[@]}"; do objs+=("$out/obj/$(basename "$(dirname "$src")")_$(basename "$src" .cpp).o"); done
link() {  # name objects...
  local name=$1
  shift
  clang++-14 -fsanitize=fuzzer,address,undefined "$@" "${pkg_libs[@]}" -o "$out/$name" >>"$out/build.log" 2>&1
}
link fuzz_info_reader "$out/obj/video_video_info.o" "$out/obj/fuzz_fuzz_info_reader.o" || build_failed=1
link fuzz_info "${objs[@]}" "$out/obj/fuzz_fuzz_info.o" || build_failed=1
link fuzz_image "${objs[@]}" "$out/obj/fuzz_fuzz_image.o" || build_failed=1
link fuzz_replay "${objs[@]}" "$out/obj/fuzz_fuzz_replay.o" || build_failed=1
if [ "$build_failed" -ne 0 ]; then
  tail -n 30 "$out/build.log"
  fail "build"
fi

# The runs: name, target, seed directories, longest input, SDL library directory.
runs=(
  "info-reader|fuzz_info_reader|tests/fuzz/corpus|4096|"
  "info|fuzz_info|tests/fuzz/corpus|4096|"
  "info-compat|fuzz_info|tests/fuzz/corpus|4096|$compat_dir"
  "image|fuzz_image|tests/fuzz/image-seeds tests/data/pngsuite tests/data/png-crashers tests/data/image-findings|65536|"
  "image-compat|fuzz_image|tests/fuzz/image-seeds tests/data/pngsuite tests/data/png-crashers tests/data/image-findings|65536|$compat_dir"
  "replay|fuzz_replay|tests/fuzz/replay-seeds|65536|"
)
jobs_each=$((cores / ${#runs[@]}))
[ "$jobs_each" -ge 1 ] || jobs_each=1

for run in "${runs[@]}"; do
  IFS='|' read -r name target seeds max_len libdir <<<"$run"
  dir="$out/$name"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  # The fuzzer adds what it finds to its first corpus directory: a copy, so
  # that the committed seeds stay as they are.
  for s in $seeds; do
    find "$root/$s" -maxdepth 1 -type f ! -name README ! -name LICENSE.md -exec cp {} "$dir/corpus/" \;
  done
  (
    cd "$dir" || exit 1
    env ${libdir:+LD_LIBRARY_PATH=$libdir} \
      ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
      LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
      UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
      "$out/$target" -fork="$jobs_each" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -detect_leaks=1 -max_len="$max_len" \
        -artifact_prefix="$dir/artifacts/" "$dir/corpus" >"$dir/run.log" 2>&1
    echo $? >"$dir/status"
  ) &
done
wait

failed=0
for run in "${runs[@]}"; do
  IFS='|' read -r name target _ <<<"$run"
  dir="$out/$name"
  rc=$(cat "$dir/status" 2>/dev/null || echo 1)
  runs_done=$(grep -oE '^#[0-9]+' "$dir/run.log" | tail -n 1 | tr -d '#')
  rate=$(( ${runs_done:-0} / seconds ))
  per_job=$(( rate / jobs_each ))
  if [ "$rc" -ne 0 ] || ls "$dir/artifacts/"* >/dev/null 2>&1; then
    failed=1
    echo "fuzz: $name: FAILED (exit status $rc; inputs in $dir/artifacts)"
    grep -E 'ERROR|SUMMARY|Test unit written|crash-|leak-|timeout-|oom-' "$dir/run.log" | head -n 20
  else
    echo "fuzz: $name: ${runs_done:-0} runs in ${seconds} s, ${rate:-0} exec/s over $jobs_each jobs ($per_job a job), no crash, leak, hang or out-of-memory"
  fi
done
[ "$failed" -eq 0 ] || fail "keep each input that failed as a regression file (tests/data/image-findings or tests/fuzz/corpus) once fixed"
