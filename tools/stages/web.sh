#!/usr/bin/env bash
# The browser stage: builds examples/catch (desktop and handheld) and
# examples/level for the browser (tools/build-web), records a run of each
# natively (the same sources and data, built against an install of the
# build tree), replays each record in Debian's headless chromium
# (tools/web/driver) and compares the browser's last frame, read off the
# canvas in the game's own pixels, with the native replay's screenshot:
#   handheld catch (320x240x16), level (320x240x32)   0 pixels may differ
#   desktop catch (800x600x32)                         only the score's text
#       may differ, by at most 1 level: FreeType is compiled for 32-bit
#       wasm there and rounds a few of its antialiased edge pixels apart
# Then real key presses: level in a window of exactly its size (the canvas
# must be the whole window, at 1:1), the right arrow held, Escape pressed:
# the game must end with status 0, its record must hold the arrow, and the
# record replayed natively must draw the browser's last frame. The replays
# run paced, as a player sees them: each must keep at least 45 frames a
# second (the rate goes into the result). And the sprite scene of
# tools/web/bench, natively and in the browser: its draw times go into the
# result and the log.
#   tools/stages/web.sh ROOT BUILD_DIR
# Skipped (77) where the browser cannot run: no emcc or no chromium (tools/
# setup-deps installs both), no npm registry for the driver's first
# install, or a chromium that does not start. KOR_WEB=require makes those
# failures. The libraries, the toolkit and the driver are built once under
# build/web and kept (the first run takes minutes, later ones seconds).
set -uo pipefail

root=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
# shellcheck source=tools/lib/common.sh
. "$root/tools/lib/common.sh"
# shellcheck source=tools/web/lib.sh
. "$root/tools/web/lib.sh"
jobs=$(kor_jobs)
export KOR_JOBS=$jobs SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
unset PKG_CONFIG_PATH CMAKE_PREFIX_PATH
work=$KOR_WEB_DIR/stage
frames=420  # a replay's frames: 7 s at 60 fps
started=$(date +%s)

fail() { kor_fail web "$*"; }
skip() { kor_skip KOR_WEB web "$*"; }
show() { tail -n 30 "$1" >&2; }

command -v emcc >/dev/null 2>&1 || skip "no emcc (Debian's emscripten; tools/setup-deps installs it)"
chromium=${KOR_CHROMIUM:-/usr/bin/chromium}
[ -x "$chromium" ] || skip "no $chromium (Debian's chromium; tools/setup-deps installs it)"
{ command -v node && command -v npm; } >/dev/null 2>&1 || skip "no node and npm for the browser's driver"
export KOR_CHROMIUM=$chromium
rm -rf "$work"
mkdir -p "$work"

# The driver's one module, puppeteer-core, as pinned (installed again only
# when the pin changed; it downloads no browser).
driver=$KOR_WEB_DIR/driver
if ! cmp -s "$root/tools/web/driver/package-lock.json" "$driver/package-lock.json" ||
   [ ! -d "$driver/node_modules/puppeteer-core" ]; then
  rm -rf "$driver"
  mkdir -p "$driver"
  cp "$root/tools/web/driver/package.json" "$root/tools/web/driver/package-lock.json" "$driver/"
  (cd "$driver" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund) >"$work/npm.log" 2>&1 ||
    { show "$work/npm.log"; rm -rf "$driver"; skip "npm ci of the driver's puppeteer-core failed (no registry?)"; }
fi
drive() {  # driver arguments...
  NODE_PATH=$driver/node_modules node "$root/tools/web/driver/driver.js" "$@"
}

# The browser builds.
for game in catch catch-handheld level; do
  flags=()
  [ "$game" != catch-handheld ] || flags=(--handheld)
  bash "$root/tools/build-web" "${flags[@]}" "$root/examples/${game%-handheld}" "$work/web-$game" \
    >"$work/build-web-$game.log" 2>&1 || { show "$work/build-web-$game.log"; fail "tools/build-web ${flags[*]} examples/${game%-handheld}"; }
done
built=$(($(date +%s) - started))
echo "web: the three games built for the browser in $built s"

# The native builds: the examples against an install of the build tree.
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { show "$work/install.log"; fail "cmake --install $build"; }
for game in catch catch-handheld level; do
  flags=()
  [ "$game" != catch-handheld ] || flags=(-DCATCH_HANDHELD=ON)
  { cmake -S "$root/examples/${game%-handheld}" -B "$work/native-$game" -DCMAKE_PREFIX_PATH="$prefix" "${flags[@]}" &&
    cmake --build "$work/native-$game" -j"$jobs"; } >"$work/native-$game.log" 2>&1 ||
    { show "$work/native-$game.log"; fail "building examples/${game%-handheld} natively"; }
done
native() {  # game args...
  local game=$1
  shift
  "$work/native-$game/${game%-handheld}" "$@"
}

# A record of each, made natively (paced, side by side), and its native replay.
for game in catch catch-handheld level; do
  native "$game" --autoplay --frames $frames --record "$work/$game.rec" >"$work/record-$game.log" 2>&1 &
done
wait
for game in catch catch-handheld level; do
  [ -s "$work/$game.rec" ] || { show "$work/record-$game.log"; fail "$game: no record made natively"; }
  native "$game" --replay "$work/$game.rec" --fps 0 --screenshot "$work/native-$game.png" >"$work/replay-$game.log" 2>&1 ||
    { show "$work/replay-$game.log"; fail "$game: the native replay failed"; }
  cp "$work/$game.rec" "$work/web-$game/"
done

# Whether the browser runs at all here.
probe=$(drive --page "$work/web-level" --query "--frames=1" --timeout 60 2>&1)
case $? in
  0) ;;
  2) skip "chromium does not start here: $(echo "$probe" | tail -n 1)" ;;
  *) echo "$probe" >&2; fail "level did not run one frame in the browser" ;;
esac

# The replays in the browser against the native screenshots.
results=()
random_note=
grep -q 'rand()' "$root/examples/catch/catch.cpp" &&
  random_note=" (examples/catch draws its chances with rand(), whose numbers differ between glibc and the browser's musl: its records replay elsewhere only once it takes them from a generator that is the same everywhere)"
status=0
for game in catch-handheld level catch; do
  check=()
  [ "$game" != catch ] || check=(--tolerance 1 --region "0,0,800,48")
  out=$(drive --page "$work/web-$game" --query "--replay=$game.rec" --compare "$work/native-$game.png" "${check[@]}" \
    --canvas "$work/browser-$game.png" --expect-status 0 --fps-min 45 --timeout 120 2>&1)
  rc=$?
  echo "$out" >"$work/browser-$game.json"
  differ=$(echo "$out" | sed -n 's/.*"differ":\([0-9]*\).*/\1/p')
  levels=$(echo "$out" | sed -n 's/.*"maxLevels":\([0-9]*\).*/\1/p')
  fps=$(echo "$out" | sed -n 's/.*"fps":\([0-9.]*\).*/\1/p')
  echo "web: $game replayed in the browser: ${differ:-?} pixels differ (by up to ${levels:-?} levels), ${fps:-?} fps"
  results+=("$game ${differ:-?}px@${fps:-?}fps")
  if [ $rc -ne 0 ]; then
    echo "$out" >&2
    [ "$game" != catch ] && [ "$game" != catch-handheld ] || echo "web: $game$random_note" >&2
    status=1
  fi
done
[ $status -eq 0 ] || fail "a replay in the browser drew other pixels than natively (${results[*]})${random_note:+; catch uses rand()}"

# Real keys: level in a window of its own size; right held, then Escape.
out=$(drive --page "$work/web-level" --query "--record=keys.rec" --viewport 320x240 --exact-window \
  --keys "wait:400,ArrowRight:1500,wait:200,Escape" --fetch "keys.rec=$work/keys.rec" \
  --canvas "$work/browser-keys.png" --expect-status 0 --timeout 60 2>&1) || { echo "$out" >&2; fail "level with real keys: $out"; }
right=0
while read -r ms held _; do
  case "$ms$held" in *[!0-9a-fA-F]* | '') continue ;; esac
  [ $((0x$held & 64)) -eq 0 ] || right=$((right + 1))
done <"$work/keys.rec"
[ "$right" -ge 30 ] || fail "level's record of the real keys holds the right arrow in $right frames (fewer than 30)"
native level --replay "$work/keys.rec" --fps 0 --screenshot "$work/native-keys.png" >"$work/replay-keys.log" 2>&1 ||
  { show "$work/replay-keys.log"; fail "the browser's record did not replay natively"; }
differ=$(node "$root/tools/web/driver/png.js" "$work/browser-keys.png" "$work/native-keys.png") ||
  fail "the browser's last frame with real keys and the native replay of its record: $differ"
echo "web: real keys: the right arrow held in $right frames, Escape ended level; its record replays natively to the same pixels"

# The sprite scene, natively and in the browser.
bench=$(bash "$root/tools/web/bench/run" "$work/bench" "$prefix" "$driver" 2>"$work/bench.log") ||
  { show "$work/bench.log"; fail "the sprite scene"; }
echo "$bench"
ratios=$(echo "$bench" | sed -n 's/.*browser\/native \([0-9.]*\).*/\1/p' | paste -sd/ -)

kor_pass web "catch handheld and level 0 pixels, catch's text within 1 level; ${results[*]}; keys and Escape; scene browser/native ${ratios:-?}; $(($(date +%s) - started)) s"
