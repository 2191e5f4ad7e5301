#!/usr/bin/env bash
# Runs shellcheck (following sourced files) over every shell script of the
# tree: the files named *.sh or *.sh.in and those whose first line starts a
# shell. Any finding fails the stage (CTest test stage.shellcheck).
#   tools/stages/shellcheck.sh ROOT
set -uo pipefail

root=$(cd "$1" && pwd)
cd "$root" || exit 1
# shellcheck source=tools/lib/common.sh
. "$root/tools/lib/common.sh"
command -v shellcheck >/dev/null || kor_fail shellcheck "shellcheck is not installed (tools/setup-deps installs it)"

scripts=()
while IFS= read -r -d '' f; do
  [ -f "$f" ] || continue
  case "$f" in
    *.sh | *.sh.in) scripts+=("$f") ;;
    *) head -n 1 "$f" 2>/dev/null | grep -qE '^#!(/usr)?/bin/(env )?(ba|da)?sh( |$)' && scripts+=("$f") ;;
  esac
done < <(kor_tree_files "$root")

[ ${#scripts[@]} -gt 0 ] || kor_fail shellcheck "no scripts found"
shellcheck -x "${scripts[@]}" || kor_fail shellcheck "findings above in ${#scripts[@]} scripts"
kor_pass shellcheck "${#scripts[@]} scripts, no findings"
