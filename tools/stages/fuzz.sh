#!/usr/bin/env bash
# stage: fuzz info-file reader (60 s)
# Builds the libFuzzer target for the sprite info-file reader with clang 14,
# AddressSanitizer and UndefinedBehaviorSanitizer (from the toolkit's sources,
# not the gcc-built library), and runs it for about 60 seconds over a copy of
# the committed seed corpus. Fails on any crash, leak, hang or sanitizer report.
#   tools/stages/fuzz.sh ROOT [BUILD_DIR]
set -uo pipefail

root=$(cd "$1" && pwd)
out=$root/build/fuzz
seconds=${KOR_FUZZ_SECONDS:-60}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

fail() {
  echo "fuzz: FAIL: $*"
  exit 1
}

command -v clang++-14 >/dev/null || fail "clang++-14 not installed (tools/setup-deps)"
mkdir -p "$out"

mapfile -t sources < <(find "$root/base" -name '*.cpp' | sort)
# shellcheck disable=SC2046
if ! clang++-14 -std=c++17 -g -O1 -fno-omit-frame-pointer \
     -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
     -DKOR_GP2X_MENU_DIR='"/usr/gp2x"' -I"$root" -I"$root/base" -I"$root/tools" \
     $(pkg-config --cflags sdl SDL_image SDL_ttf SDL_mixer libpng) \
     "$root/tests/fuzz/fuzz_info.cpp" "$root/tools/support/png_file.cpp" "${sources[@]}" \
     $(pkg-config --libs sdl SDL_image SDL_ttf SDL_mixer libpng) \
     -o "$out/fuzz_info" >"$out/build.log" 2>&1; then
  tail -n 30 "$out/build.log"
  fail "build"
fi

# The fuzzer adds what it finds to the first corpus directory: work on a copy
# so the committed seeds stay as they are.
rm -rf "$out/corpus" "$out/artifacts"
mkdir -p "$out/corpus" "$out/artifacts"
cp "$root/tests/fuzz/corpus/"* "$out/corpus/"

ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  "$out/fuzz_info" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -detect_leaks=1 \
    -max_len=4096 -artifact_prefix="$out/artifacts/" "$out/corpus" >"$out/run.log" 2>&1
rc=$?
tail -n 5 "$out/run.log"
if [ $rc -ne 0 ]; then
  grep -E 'ERROR|SUMMARY|Test unit written' "$out/run.log" | head -n 20
  fail "fuzzer exit status $rc (artifacts in $out/artifacts)"
fi
echo "fuzz: $(grep -oE '#[0-9]+' "$out/run.log" | tail -n 1 | tr -d '#') runs, no crash, leak or hang"
