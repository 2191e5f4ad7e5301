# shellcheck shell=bash
# Checks of the example games and the demo as built against an installed
# toolkit, shared by the install stage, the packages stage (copied into its
# Debian root) and the ARM stage. Each runs a program headless (the caller
# sets SDL_VIDEODRIVER and SDL_AUDIODRIVER), keeps its output in LOG, and on
# failure says why on standard error with the end of the log and fails.
# Extra VAR=value arguments go into the program's environment.
#   . "$root/tools/lib/game-checks.sh"

# The end of a log after a failure, indented.
kor_show_log() {  # log
  tail -n 30 "$1" | sed 's/^/    /'
}

kor_check_failed() {  # log reason
  kor_show_log "$1" >&2
  echo "$2" >&2
  return 1
}

# bounce for FRAMES frames with --check: its two closing lines must be there.
# Echoes the number of collisions it counted.
kor_check_bounce() {  # program frames log [VAR=value ...]
  local program=$1 frames=$2 log=$3
  shift 3
  env "$@" timeout 300 "$program" --frames "$frames" --check >"$log" 2>&1 ||
    { kor_check_failed "$log" "$program failed"; return 1; }
  local summary
  summary=$(grep '^bounce: ' "$log")
  [[ "$summary" =~ ^"bounce: $frames frames, "([0-9]+)" collision"s?$'\n'"bounce: the background is as it was painted"$ ]] ||
    { kor_check_failed "$log" "$program: unexpected summary"; return 1; }
  echo "${BASH_REMATCH[1]}"
}

# catch playing itself for 600 frames, saving its last frame to SHOT: it must
# report its score and no ERROR, and the screenshot must be WIDTHxHEIGHT with
# the game drawn on it (16 colours or more, counted by CHECKER, a build of
# tools/support/png_colours.cpp). Echoes "score N, SIZE screenshot with C colours".
kor_check_catch() {  # program size checker shot log [VAR=value ...]
  local program=$1 size=$2 checker=$3 shot=$4 log=$5
  shift 5
  env "$@" timeout 300 "$program" --autoplay --frames 600 --screenshot "$shot" >"$log" 2>&1 ||
    { kor_check_failed "$log" "$program failed"; return 1; }
  grep -qE '^catch: score [0-9]+$' "$log" || { kor_check_failed "$log" "$program did not report its score"; return 1; }
  ! grep -q 'ERROR' "$log" || { kor_check_failed "$log" "$program reported errors"; return 1; }
  local stats
  stats=$("$checker" "$shot") || { kor_check_failed "$log" "$program saved no readable screenshot"; return 1; }
  { [ "${stats%% *}" = "$size" ] && [ "${stats#* }" -ge 16 ]; } ||
    { kor_check_failed "$log" "$program: screenshot is '$stats', expected $size with the game drawn on it"; return 1; }
  echo "$(sed -n 's/^catch: //p' "$log"), $size screenshot with ${stats#* } colours"
}

# level playing itself for 900 frames, saving its last frame to SHOT: it must
# reach the map's goal and report no ERROR, and the screenshot must be
# 320x240 with the level drawn on it (16 colours or more, counted by
# CHECKER). Echoes "goal reached in frame N, 320x240 screenshot with C colours".
kor_check_level() {  # program checker shot log [VAR=value ...]
  local program=$1 checker=$2 shot=$3 log=$4
  shift 4
  env "$@" timeout 300 "$program" --autoplay --frames 900 --screenshot "$shot" >"$log" 2>&1 ||
    { kor_check_failed "$log" "$program failed"; return 1; }
  grep -q '^level: goal reached' "$log" || { kor_check_failed "$log" "$program did not reach the goal"; return 1; }
  ! grep -q 'ERROR' "$log" || { kor_check_failed "$log" "$program reported errors"; return 1; }
  local stats
  stats=$("$checker" "$shot") || { kor_check_failed "$log" "$program saved no readable screenshot"; return 1; }
  { [ "${stats%% *}" = 320x240 ] && [ "${stats#* }" -ge 16 ]; } ||
    { kor_check_failed "$log" "$program: screenshot is '$stats', expected 320x240 with the level drawn on it"; return 1; }
  echo "goal reached in frame $(sed -n 's/^level: reached the goal in frame //p' "$log"), 320x240 screenshot with ${stats#* } colours"
}

# The demo, started from the root directory: it must end with "Game closed"
# and report no ERROR.
kor_check_demo() {  # program log [VAR=value ...]
  local program=$1 log=$2
  shift 2
  (cd / && env "$@" timeout 300 "$program") >"$log" 2>&1 || { kor_check_failed "$log" "$program failed"; return 1; }
  local last
  last=$(grep -v '^$' "$log" | tail -n 1)
  [ "$last" = "Game closed" ] || { kor_check_failed "$log" "$program ended with '$last'"; return 1; }
  ! grep -q 'ERROR' "$log" || { kor_check_failed "$log" "$program reported errors"; return 1; }
}
