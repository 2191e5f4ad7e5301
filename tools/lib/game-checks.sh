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

# A game playing itself (--autoplay) for FRAMES frames and saving its last
# frame to SHOT: its log must hold a line matching PATTERN (else it did not
# do WANTED) and no ERROR, and the screenshot must be SIZE (WIDTHxHEIGHT)
# with the game drawn on it (16 colours or more, counted by CHECKER, a build
# of tools/support/png_colours.cpp). Sets kor_colours to that count.
kor_check_autoplay() {  # program frames size checker shot log pattern wanted [VAR=value ...]
  local program=$1 frames=$2 size=$3 checker=$4 shot=$5 log=$6 pattern=$7 wanted=$8
  shift 8
  env "$@" timeout 300 "$program" --autoplay --frames "$frames" --screenshot "$shot" >"$log" 2>&1 ||
    { kor_check_failed "$log" "$program failed"; return 1; }
  grep -qE "$pattern" "$log" || { kor_check_failed "$log" "$program did not $wanted"; return 1; }
  ! grep -q 'ERROR' "$log" || { kor_check_failed "$log" "$program reported errors"; return 1; }
  local stats
  stats=$("$checker" "$shot") || { kor_check_failed "$log" "$program saved no readable screenshot"; return 1; }
  { [ "${stats%% *}" = "$size" ] && [ "${stats#* }" -ge 16 ]; } ||
    { kor_check_failed "$log" "$program: screenshot is '$stats', expected $size with the game drawn on it"; return 1; }
  kor_colours=${stats#* }
}

# catch playing itself for 600 frames (kor_check_autoplay): it must report
# its score. Echoes "score N, SIZE screenshot with C colours".
kor_check_catch() {  # program size checker shot log [VAR=value ...]
  local program=$1 size=$2 checker=$3 shot=$4 log=$5
  shift 5
  kor_check_autoplay "$program" 600 "$size" "$checker" "$shot" "$log" '^catch: score [0-9]+$' "report its score" "$@" ||
    return 1
  echo "$(sed -n 's/^catch: //p' "$log"), $size screenshot with $kor_colours colours"
}

# level playing itself for 900 frames (kor_check_autoplay) at 320x240: it
# must reach the map's goal. Echoes "goal reached in frame N, 320x240
# screenshot with C colours".
kor_check_level() {  # program checker shot log [VAR=value ...]
  local program=$1 checker=$2 shot=$3 log=$4
  shift 4
  kor_check_autoplay "$program" 900 320x240 "$checker" "$shot" "$log" '^level: goal reached' "reach the goal" "$@" ||
    return 1
  echo "goal reached in frame $(sed -n 's/^level: reached the goal in frame //p' "$log"), 320x240 screenshot with $kor_colours colours"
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
