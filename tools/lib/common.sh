# shellcheck shell=bash
# Shell helpers shared by the scripts in tools/; source it:
#   . "$root/tools/lib/common.sh"

# The directory of sdl12-compat's libSDL-1.2.so.0 for this machine, or for a
# multiarch triplet (Debian puts it under the triplet), which programs load
# instead of classic SDL 1.2 with LD_LIBRARY_PATH set to it.
#   kor_compat_dir
#   kor_compat_dir_of TRIPLET     e.g. kor_compat_dir_of arm-linux-gnueabihf
kor_compat_dir() {
  kor_compat_dir_of ""
}
kor_compat_dir_of() {
  local triplet=$1
  [ -n "$triplet" ] || triplet=$(gcc -print-multiarch 2>/dev/null) || triplet=
  [ -n "$triplet" ] || triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null) || triplet=
  if [ -z "$triplet" ]; then
    local found
    found=$(find /usr/lib -maxdepth 3 -path '*/sdl12-compat/libSDL-1.2.so.0' 2>/dev/null | head -n 1)
    [ -n "$found" ] && { dirname "$found"; return 0; }
  fi
  echo "/usr/lib/${triplet:-unknown}/sdl12-compat"
}

# How many jobs builds and tests run at once: KOR_JOBS when it is a positive
# number (for a machine shared with other work), else every processor.
#   jobs=$(kor_jobs)
kor_jobs() {
  case "${KOR_JOBS:-}" in
    '' | *[!0-9]* | 0*) ;;
    *) echo "$KOR_JOBS"; return 0 ;;
  esac
  [ -z "${KOR_JOBS:-}" ] || echo "KOR_JOBS='$KOR_JOBS' is not a positive number; using every processor" >&2
  nproc 2>/dev/null || echo 2
}

# Runs ctest in a build directory with the jobs of kor_jobs and extra
# environment, its output into LOG; prints the end of the log and, after a
# failure, the failing tests. Sets count to the number of tests run; fails
# when a test fails or none ran.
kor_run_ctest() {  # build_dir log jobs [VAR=value ...]
  local dir=$1 log=$2 jobs=$3
  shift 3
  (cd "$dir" && env "$@" ctest --no-tests=error --output-on-failure -j"$jobs" --timeout 300) >"$log" 2>&1
  local rc=$?
  tail -n 3 "$log"
  if [ $rc -ne 0 ]; then
    grep -E '^\s+[0-9]+ - |Failure|FAILED|ERROR' "$log" | head -n 40
  fi
  count=$(grep -oE 'out of [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+' || echo 0)
  [ "${count:-0}" -gt 0 ] || rc=1
  return $rc
}

# The SDL implementation a build's programs load ("classic 1.2.15",
# "sdl12-compat 1.2.60"), with extra environment.
kor_sdl_loaded() {  # build_dir [VAR=value ...]
  local dir=$1
  shift
  env "$@" "$dir/tests/probes/kor_sdl_version" 2>&1
}

# The demo's screens that tools/run-demo and the ARM stage save, by the flip
# that shows them (the capture library's KOR_CAPTURE_FLIPS): 1 the logo, 2
# the credit, 3 the first spiral pass (drawn over the credit's leftovers), 6
# a later spiral pass on the cleared screen. kor_demo_shots lists the names.
KOR_DEMO_FLIPS="1=1-logo,2=2-credit,3=3-spiral-over-credit,6=4-spiral"
kor_demo_shots() {
  local flip
  for flip in ${KOR_DEMO_FLIPS//,/ }; do echo "${flip#*=}"; done
}

# A test stage's result for the test command's summary: one line in the
# file KOR_STAGE_RESULTS names (status PASS, FAIL or SKIP, a tab, a name, a
# tab, a detail); nothing when it names none.
kor_stage_record() {  # status name [detail]
  [ -z "${KOR_STAGE_RESULTS:-}" ] || printf '%s\t%s\t%s\n' "$1" "$2" "${3:-}" >>"$KOR_STAGE_RESULTS"
}

# Ends a stage that this machine cannot run: skipped (exit status 77) with
# its reason, or failed when the setting named (e.g. KOR_ARM) is "require".
kor_stage_skip() {  # setting tag name reason
  local setting=$1 tag=$2 name=$3 reason=$4
  if [ "${!setting:-}" = require ]; then
    echo "$tag: FAIL: required ($setting=require), but $reason"
    kor_stage_record FAIL "$name" "required, but $reason"
    exit 1
  fi
  echo "$tag: SKIPPED: $reason"
  kor_stage_record SKIP "$name" "$reason"
  exit 77
}
