# shellcheck shell=bash
# Shell helpers shared by the scripts in tools/; source it:
#   . "$root/tools/lib/common.sh"

# A setting of a configured build tree, from its CMakeCache.txt: e.g.
# KOR_COMPAT_DIR, the directory of sdl12-compat's libSDL-1.2.so.0 that
# configuring found (CMakeLists.txt), which programs load instead of
# classic SDL 1.2 with LD_LIBRARY_PATH set to it.
#   kor_cache_value BUILD_DIR NAME
kor_cache_value() {  # build name
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt" 2>/dev/null
}

# The tree's files, NUL-separated, relative to ROOT: in a git checkout the
# files git tracks and the untracked ones it does not ignore, as they are
# in the work tree; elsewhere every file outside build/ and .git/.
# kor_tree_copy puts a copy of them into DIR.
#   kor_tree_files ROOT
#   kor_tree_copy ROOT DIR
kor_tree_files() {  # root
  if git -C "$1" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$1" ls-files -z --cached --others --exclude-standard
  else
    (cd "$1" && find . -path ./build -prune -o -path ./.git -prune -o -type f -printf '%P\0')
  fi
}
kor_tree_copy() {  # root dir
  mkdir -p "$2" && kor_tree_files "$1" | (cd "$1" && tar --null -T - -cf -) | tar -xf - -C "$2"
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

# The demo's screens that tools/run-demo and the ARM stage save, by the flip
# that shows them (the capture library's KOR_CAPTURE_FLIPS): 1 the logo, 2
# the credit, 3 the first spiral pass (drawn over the credit's leftovers), 6
# a later spiral pass on the cleared screen. kor_demo_shots lists the names.
KOR_DEMO_FLIPS="1=1-logo,2=2-credit,3=3-spiral-over-credit,6=4-spiral"
kor_demo_shots() {
  local flip
  for flip in ${KOR_DEMO_FLIPS//,/ }; do echo "${flip#*=}"; done
}

# A stage's result. Each stage is a CTest test (cmake/stages.cmake, tests/fuzz)
# that ends with one of these: kor_pass (exit status 0), kor_fail (1) or
# kor_skip (77, CTest's SKIP_RETURN_CODE: this machine cannot run it, and
# says why). Each prints the stage's result line, its last: "TAG: PASS",
# "FAIL" or "SKIP", and ": DETAIL" when there is one. The test command
# reads it from CTest's results (tools/ctest-results), which name the test
# by its KOR_RESULT_NAME; TAG holds no colon.
kor_result() {  # status tag detail
  echo "${2//:/ }: $1${3:+: $3}"
}
kor_pass() {  # tag [detail]
  kor_result PASS "$1" "${2:-}"
  exit 0
}
kor_fail() {  # tag detail
  kor_result FAIL "$1" "$2"
  exit 1
}
# Skipped, or failed when the setting named (e.g. KOR_ARM) is "require".
kor_skip() {  # setting tag reason
  local setting=$1 tag=$2 reason=$3
  [ "${!setting:-}" != require ] || kor_fail "$tag" "required ($setting=require), but $reason"
  kor_result SKIP "$tag" "$reason"
  exit 77
}
