#!/usr/bin/env bash
# The pristine Debian 12 root for the packages (CTest fixture
# packages-root, cmake/stages.cmake; it needs the packages, fixture
# kor-debs, for their dependencies): made with debootstrap unless it is
# already there as its recipe says (tools/lib/packages.sh). Skipped (77)
# where roots cannot be made or entered here (not root, no debootstrap,
# inside a chroot), or without network while it is not made yet.
#   tools/stages/packages-root.sh ROOT
set -uo pipefail

root=$(cd "$1" && pwd)
# shellcheck source=tools/lib/packages.sh
. "$root/tools/lib/packages.sh"
tag="packages root"

kor_packages_usable "$tag"
mkdir -p "$pkg_work"
exec 9>"$pkg_work/root.lock"
flock 9
if ! kor_root_ready "$pkg_pristine" "$recipe"; then
  kor_root_reachable "$mirror" || kor_skip KOR_PACKAGES "$tag" "no network: the Debian archive $mirror does not answer, and the root is not made yet"
  echo "packages: making the pristine root $pkg_pristine"
  log=$pkg_work/pristine.log
  # shellcheck disable=SC2086
  { kor_root_bootstrap "$pkg_pristine" "$mirror" &&
    kor_root_sources "$pkg_pristine" "$mirror" "$security" &&
    kor_root_apt "$pkg_pristine" update &&
    kor_root_apt "$pkg_pristine" dist-upgrade &&
    kor_root_apt "$pkg_pristine" install "${pkg_tools[@]}" &&
    kor_root_apt "$pkg_pristine" install --download-only $depends; } >"$log" 2>&1 ||
    { tail -n 20 "$log" | sed 's/^/    /'; kor_fail "$tag" "making the pristine root failed (log: $log)"; }
  kor_root_done "$pkg_pristine" "$recipe"
fi
if ! kor_root_chroot "$pkg_pristine" true >"$pkg_work/enter.log" 2>&1; then
  kor_skip KOR_PACKAGES "$tag" "the root cannot be entered here ($(tail -n 1 "$pkg_work/enter.log"))"
fi
kor_pass "$tag" "$pkg_pristine"
