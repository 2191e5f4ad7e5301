#!/usr/bin/env bash
# One step of the ARM stage for one architecture (CTest tests
# stage.arm.ARCH.*, cmake/stages.cmake): enters the step's Debian root (the
# architecture's, fixture arm-root-ARCH; for bounce the recipe's, fixture
# arm-root-recipe, with a fresh copy of the tree to run the recipe in) with
# the project at its own path and binfmt_misc handlers of its own for the
# root's qemu-user-static, and runs the step there
# (tools/lib/arm-suite.sh): build, tests VARIANT, demo or bounce. The step
# prints its result line; for the tests that line is written here, from
# the cross build's CTest results (tools/ctest-results: python3 is this
# machine's, not the root's). Its jobs are KOR_JOBS. Skipped (77) where the
# roots cannot be entered here.
#   tools/stages/arm-run.sh ROOT ARCH STEP [VARIANT]
set -uo pipefail

root=$(cd "$1" && pwd)
arch=$2 step=$3 variant=${4:-}
# shellcheck source=tools/lib/arm.sh
. "$root/tools/lib/arm.sh"
tag="arm $arch $step${variant:+ $variant}"

kor_arm_triplet "$arch" >/dev/null || kor_fail "$tag" "unknown architecture '$arch' (no cmake/toolchains/$arch.cmake)"
kor_arm_usable "$tag"
made=$arch
if [ "$step" = bounce ]; then
  made=recipe
  recipe_arch=$(kor_arm_recipe_arch) || kor_fail "$tag" "$arm_recipe_doc holds no recipe that adds an architecture"
  [ "$recipe_arch" = "$arch" ] || kor_fail "$tag" "the recipe of $arm_recipe_doc is for $recipe_arch, not $arch"
fi
dir=$(kor_arm_root_of "$arch" "$step")
kor_root_ready "$dir" "$(kor_arm_recipe "$made" "$mirror" "$security")" ||
  kor_skip KOR_ARM "$tag" "its root is not made (stage.arm.root.$made was skipped)"
out=$arm_work/$arch
mkdir -p "$out"
if [ "$step" = bounce ]; then
  rm -rf "$out/recipe"
  kor_tree_copy "$root" "$out/recipe" || kor_fail "$tag" "copying the tree to $out/recipe failed"
fi
start=$SECONDS
kor_root_enter "$dir" --bind "$root" --binfmt "$(kor_arm_qemu "$arch")" -- \
  bash "$root/tools/lib/arm-suite.sh" "$step" "$arch" "$root" "$out" "$(kor_jobs)" "$tag" "$variant"
rc=$?
[ "$step" = tests ] || exit $rc

rows=$("$root/tools/ctest-results" read "$out/ctest-$variant.xml" "$out/ctest-$variant.json" \
         --suite tests --titles "$(kor_arm_build_dir "$arch")/kor-variants.tsv" --label "$variant" --skips-pass \
         --run "ctest of the cross build" --status $rc --log "$out/ctest-$variant.log")
detail=$(cut -f3 <<<"$rows" | paste -sd ';' | sed 's/;/; /g')
! grep -qv '^PASS' <<<"$rows" || kor_fail "$tag" "$detail"
kor_pass "$tag" "$detail, $((SECONDS - start)) s"
