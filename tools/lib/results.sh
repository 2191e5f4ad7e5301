# shellcheck shell=bash
# The test command's summary (tools/run-tests): one line per result, PASS,
# FAIL or SKIP, its name and a detail, gathered in a file, then printed with
# a closing count. A result of CTest's comes from its progress lines (a
# test's status) and, for the stages, from the line the test itself wrote
# into KOR_RESULTS (what it checked and a detail, tools/lib/common.sh).
# Source it after common.sh; kor_results_start first.

kor_results_start() {  # file
  kor_results_file=$1
  : >"$kor_results_file"
}

kor_record() {  # PASS|FAIL|SKIP name [detail]
  printf '%s\t%s\t%s\n' "$1" "$2" "${3:-}" >>"$kor_results_file"
}

# Every test of a CTest log with its status: name, a tab, PASS, FAIL or
# SKIP, a tab, CTest's word for it (Passed, Failed, Timeout, Not Run, ...).
kor_ctest_statuses() {  # log
  sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: (.*[^ ]) \.+ *(\*\*\*)?(.*[^ ]) +[0-9.]+ sec$/\1\t\3/p' "$1" |
    while IFS=$'\t' read -r name word; do
      case "$word" in
        Passed) echo "$name	PASS	$word" ;;
        Skipped) echo "$name	SKIP	$word" ;;
        *) echo "$name	FAIL	$word" ;;
      esac
    done
}

# The suite's results in a CTest log: one per SDL implementation named
# (classic, compat), from the tests of its label (names ending in .classic
# or .compat, and its check sdl.classic or sdl.compat).
kor_suite_results() {  # log what variant...
  local log=$1 what=$2 variant name statuses
  shift 2
  statuses=$(kor_ctest_statuses "$log")
  for variant in "$@"; do
    name="$what, classic SDL 1.2"
    [ "$variant" = classic ] || name="$what, sdl12-compat"
    local mine total failed
    mine=$(awk -F'\t' -v v="$variant" '$1 ~ ("\\." v "$") || $1 == ("sdl." v)' <<<"$statuses")
    total=$(grep -c . <<<"$mine")
    failed=$(awk -F'\t' '$2 != "PASS"' <<<"$mine" | cut -f1)
    if [ "$total" -eq 0 ]; then
      kor_record FAIL "$name" "no tests ran (log: $log)"
    elif [ -n "$failed" ]; then
      kor_record FAIL "$name" "$(grep -c . <<<"$failed") of $total failed: $(head -n 5 <<<"$failed" | tr '\n' ' ')(log: $log)"
    else
      kor_record PASS "$name" "$total tests"
    fi
  done
}

# The results of the stages in a CTest log: one per test, named and
# detailed by the line it wrote into RESULTS, with CTest's status (a test
# that wrote nothing, or was stopped, is named by its CTest name).
kor_stage_results() {  # log results
  local log=$1 results=$2 name status word line what detail
  while IFS=$'\t' read -r name status word; do
    line=$(awk -F'\t' -v n="$name" '$1 == n' "$results" 2>/dev/null | tail -n 1)
    what=$name
    detail="CTest: $word"
    if [ -n "$line" ]; then
      what=$(cut -f3 <<<"$line")
      detail=$(cut -f4 <<<"$line")
      [ "$(cut -f2 <<<"$line")" = "$status" ] || detail="${detail:+$detail; }CTest: $word"
    fi
    kor_record "$status" "$what" "$detail"
  done < <(kor_ctest_statuses "$log")
}

# Prints the summary and its count; fails when a result failed or none
# was recorded.
kor_results_end() {
  local status what detail
  echo
  echo "== summary"
  while IFS=$'\t' read -r status what detail; do
    printf '%-4s  %s%s\n' "$status" "$what" "${detail:+ ($detail)}"
  done <"$kor_results_file"
  local passed failed skipped
  passed=$(grep -c '^PASS' "$kor_results_file")
  failed=$(grep -c '^FAIL' "$kor_results_file")
  skipped=$(grep -c '^SKIP' "$kor_results_file")
  echo "stages: $passed passed, $failed failed, $skipped skipped"
  [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
}
