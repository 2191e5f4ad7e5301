#!/usr/bin/env bash
# One step of the ARM stage for one architecture (CTest tests
# stage.arm.ARCH.*, cmake/stages.cmake): enters the architecture's Debian
# root (fixture arm-root-ARCH) with the project at its own path and
# binfmt_misc handlers of its own for the root's qemu-user-static, and runs
# the step there (tools/lib/arm-suite.sh): build, tests VARIANT, demo or
# bounce. Its jobs are KOR_JOBS. Skipped (77) where the roots cannot be
# entered here.
#   tools/stages/arm-run.sh ROOT ARCH STEP [VARIANT]
set -uo pipefail

root=$(cd "$1" && pwd)
arch=$2 step=$3 variant=${4:-}
# shellcheck source=tools/lib/common.sh
. "$root/tools/lib/common.sh"
# shellcheck source=tools/lib/debian-root.sh
. "$root/tools/lib/debian-root.sh"
# shellcheck source=tools/lib/arm.sh
. "$root/tools/lib/arm.sh"
tag="arm $arch $step${variant:+ $variant}"

triplet=$(kor_arm_triplet "$arch") || kor_fail "$tag" "unknown architecture '$arch'"
kor_arm_usable "$tag"
dir=$arm_roots/$arch
kor_root_ready "$dir" "$(kor_arm_recipe "$arch" "$mirror" "$security")" ||
  kor_skip KOR_ARM "$tag" "its root is not made (stage.arm.root.$arch was skipped)"
out=$arm_work/$arch
mkdir -p "$out"
detail=$out/$step${variant:+-$variant}.detail
rm -f "$detail"
start=$SECONDS
kor_root_enter "$dir" --bind "$root" --binfmt "$(kor_arm_qemu "$arch")" -- \
  bash "$root/tools/lib/arm-suite.sh" "$step" "$arch" "$triplet" "$root" "$out" "$(kor_jobs)" "$variant"
rc=$?
text=$(cat "$detail" 2>/dev/null)
[ $rc -eq 0 ] || kor_fail "$tag" "${text:-failed (exit status $rc)}"
kor_pass "$tag" "${text:+$text, }$((SECONDS - start)) s"
