#!/usr/bin/env bash
# The ARM stage's Debian roots (CTest fixtures arm-root-base, arm-root-ARCH
# and arm-root-recipe, cmake/stages.cmake): makes the base root with
# debootstrap; an architecture's root as a copy of it with the
# architecture's cross compiler and the suite's libraries; or the recipe's
# root as a copy of it where the package commands of docs/handheld.md's
# recipe ran as they are written there (apt answering yes for them). Each
# unless it is already there as its recipe says (tools/lib/arm.sh). Skipped
# (77) where roots cannot be made or entered here, or without network for a
# root not yet made.
#   tools/stages/arm-root.sh ROOT base|ARCH|recipe
set -uo pipefail

root=$(cd "$1" && pwd)
what=$2
# shellcheck source=tools/lib/arm.sh
. "$root/tools/lib/arm.sh"
tag="arm root $what"

case "$what" in
  base) ;;
  recipe) kor_arm_recipe_arch >/dev/null || kor_fail "$tag" "$arm_recipe_doc holds no recipe that adds an architecture" ;;
  *) kor_arm_triplet "$what" >/dev/null || kor_fail "$tag" "unknown architecture '$what' (no cmake/toolchains/$what.cmake)" ;;
esac
kor_arm_usable "$tag"
dir=$arm_roots/$what
log=$arm_work/root-$what.log
recipe=$(kor_arm_recipe "$what" "$mirror" "$security")
mkdir -p "$arm_roots"
exec 9>"$dir.lock"
flock 9
if kor_root_ready "$dir" "$recipe"; then
  kor_pass "$tag" "made earlier, kept in $dir"
fi
kor_root_reachable "$mirror" ||
  kor_skip KOR_ARM "$tag" "no network: the Debian archive $mirror does not answer, and the root $what is not made yet"

start=$SECONDS
if [ "$what" = base ]; then
  echo "arm: making the base root $dir (debootstrap)"
  { kor_root_bootstrap "$dir" "$mirror" &&
    kor_root_sources "$dir" "$mirror" &&
    kor_root_apt "$dir" update &&
    kor_root_apt "$dir" install "${kor_arm_base_packages[@]}" &&
    kor_root_apt "$dir" clean; } >"$log" 2>&1 ||
    { kor_show_log "$log"; kor_fail "$tag" "making the base root failed (log: $log)"; }
  kor_root_done "$dir" "$recipe"
  kor_pass "$tag" "made in $((SECONDS - start)) s"
fi

kor_root_ready "$arm_roots/base" "$(kor_arm_recipe base "$mirror" "$security")" ||
  kor_skip KOR_ARM "$tag" "the base root is not made (stage.arm.root.base was skipped)"
echo "arm: making the root $dir"
if [ "$what" = recipe ]; then
  arch=$(kor_arm_recipe_arch)
  commands=$(kor_arm_recipe_block packages)
  { kor_root_copy "$arm_roots/base" "$dir" &&
    kor_root_sources "$dir" "$mirror" "$(kor_arm_security_for "$arch" "$security")" &&
    printf 'APT::Get::Assume-Yes "true";\n' >"$dir/etc/apt/apt.conf.d/90kor-assume-yes" &&
    kor_root_chroot "$dir" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 bash -euxc "$commands" &&
    kor_root_apt "$dir" clean; } >"$log" 2>&1 ||
    { kor_show_log "$log"; kor_fail "$tag" "the recipe's package commands failed (log: $log)"; }
else
  # shellcheck disable=SC2046
  { kor_root_copy "$arm_roots/base" "$dir" &&
    kor_root_sources "$dir" "$mirror" "$(kor_arm_security_for "$what" "$security")" &&
    kor_root_chroot "$dir" dpkg --add-architecture "$what" &&
    kor_root_apt "$dir" update &&
    kor_root_apt "$dir" dist-upgrade &&
    kor_root_apt "$dir" install $(kor_arm_packages "$what") &&
    kor_root_apt "$dir" clean; } >"$log" 2>&1 ||
    { kor_show_log "$log"; kor_fail "$tag" "making the root failed (log: $log)"; }
fi
kor_root_done "$dir" "$recipe"
kor_pass "$tag" "made in $((SECONDS - start)) s"
