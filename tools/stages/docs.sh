#!/usr/bin/env bash
# The facts the docs repeat, against the one place each is written (CTest
# test stage.docs): the packages of the recipe of docs/handheld.md against
# the group handheld of tools/debian-packages.txt for the architecture the
# recipe adds, and the triplet of every other ARM architecture that the page
# names against its toolchain file. The ARM stage runs the recipe itself
# (stage.arm.armhf.bounce).
#   tools/stages/docs.sh ROOT
set -uo pipefail

root=$(cd "$1" && pwd)
# shellcheck source=tools/lib/arm.sh
. "$root/tools/lib/arm.sh"
tag=docs
doc=${arm_recipe_doc#"$root"/}

arch=$(kor_arm_recipe_arch) || kor_fail "$tag" "$doc: no recipe block 'packages' that adds an architecture"
triplet=$(kor_arm_triplet "$arch") || kor_fail "$tag" "$doc: its recipe adds $arch, which has no toolchain file"
want=$(kor_debian_packages handheld "$arch" "$triplet" | sort) || kor_fail "$tag" "tools/debian-packages.txt: no group handheld"
have=$(kor_arm_recipe_packages | sort)
missing=$(comm -23 <(echo "$want") <(echo "$have") | paste -sd ' ')
extra=$(comm -13 <(echo "$want") <(echo "$have") | paste -sd ' ')
if [ -n "$missing$extra" ]; then
  why=${missing:+lacks $missing}
  [ -z "$extra" ] || why="${why:+$why; }has $extra too"
  kor_fail "$tag" "$doc: its recipe's apt-get line differs from the group handheld of tools/debian-packages.txt: $why"
fi
echo "docs: $doc's recipe installs the group handheld for $arch ($(wc -l <<<"$want") packages)"

checked=0
for toolchain in "$root"/cmake/toolchains/*.cmake; do
  other=$(basename "$toolchain" .cmake)
  { [ "$other" != debian-cross ] && [ "$other" != "$arch" ]; } || continue
  other_triplet=$(kor_arm_triplet "$other") || kor_fail "$tag" "$toolchain sets no KOR_CROSS_TRIPLET"
  grep -qF "\`$other_triplet\`" "$arm_recipe_doc" || kor_fail "$tag" "$doc does not name $other's triplet \`$other_triplet\`"
  checked=$((checked + 1))
done
kor_pass "$tag" "the handheld recipe's packages as tools/debian-packages.txt lists them, $checked other triplets as their toolchain files set them"
