#!/usr/bin/env bash
# stage: shellcheck over every script
# Runs shellcheck (following sourced files) over every shell script of the
# tree: the files named *.sh or *.sh.in and those whose first line starts a
# shell. Any finding fails the stage.
#   tools/stages/shellcheck.sh ROOT [BUILD_DIR]
set -uo pipefail

root=$(cd "$1" && pwd)
cd "$root" || exit 1
command -v shellcheck >/dev/null || { echo "shellcheck: FAIL: shellcheck is not installed (tools/setup-deps installs it)"; exit 1; }

# The tree's files: git's list in a clone, else everything outside build/.
list_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard
  else
    find . -path ./build -prune -o -path ./.git -prune -o -type f -printf '%P\0'
  fi
}

scripts=()
while IFS= read -r -d '' f; do
  [ -f "$f" ] || continue
  case "$f" in
    *.sh | *.sh.in) scripts+=("$f") ;;
    *) head -n 1 "$f" 2>/dev/null | grep -qE '^#!(/usr)?/bin/(env )?(ba|da)?sh( |$)' && scripts+=("$f") ;;
  esac
done < <(list_files)

[ ${#scripts[@]} -gt 0 ] || { echo "shellcheck: FAIL: no scripts found"; exit 1; }
if shellcheck -x "${scripts[@]}"; then
  echo "shellcheck: ${#scripts[@]} scripts, no findings"
  echo "shellcheck: PASS"
else
  echo "shellcheck: FAIL: findings above in ${#scripts[@]} scripts"
  exit 1
fi
