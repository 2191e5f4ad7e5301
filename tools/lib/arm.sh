# shellcheck shell=bash
# The variables set here are for the scripts that source this file.
# shellcheck disable=SC2034
# What the ARM stage's tests share (tools/stages/arm-root.sh, arm-run.sh,
# tools/lib/arm-suite.sh): the architectures, what their Debian roots hold,
# and where they live. The stage cross-builds the toolkit, both demos and
# the whole test suite for each architecture with a toolchain file in
# cmake/toolchains/ (armhf, armel: ARMv5TE, the class of the original
# handhelds, arm64; the build preset of the architecture's name) and runs
# them under qemu-user: the suite on classic SDL 1.2 and on sdl12-compat,
# the demo and the handheld demo once per architecture; and it runs the
# recipe of docs/handheld.md as written. Each architecture builds in a
# Debian 12 root of its own under build/arm/roots (the SDL -dev packages of
# two foreign architectures conflict), copied from one debootstrap and
# kept, so a second run only builds and tests; the recipe runs in a root of
# its own too (roots/recipe: the base root and only the recipe's packages).
# This machine's package architectures and binfmt settings are not touched:
# the roots are entered in a user namespace that registers its own binfmt
# handlers (tools/lib/debian-root.sh).
# Where the machine cannot run it (not root, inside a chroot, no user
# namespaces or no binfmt_misc of their own, no network for roots not yet
# made) each test says why and is skipped (exit status 77).
#   KOR_ARM=require    fail instead of skipping
#   KOR_ARM=skip       skip at once
# Source it with root set to the project's directory (it sources
# common.sh, debian-root.sh and debian-packages.sh):
#   . "$root/tools/lib/arm.sh"

# shellcheck source=tools/lib/common.sh
. "${root:?set root before sourcing this file}/tools/lib/common.sh"
# shellcheck source=tools/lib/debian-root.sh
. "$root/tools/lib/debian-root.sh"
# shellcheck source=tools/lib/debian-packages.sh
. "$root/tools/lib/debian-packages.sh"

arm_work=$root/build/arm
arm_roots=$arm_work/roots
arm_recipe_doc=$root/docs/handheld.md

# An architecture's setting from its toolchain file, the one place that
# names them: KOR_CROSS_TRIPLET (its multiarch triplet) or KOR_CROSS_QEMU
# (its qemu-user program). Fails for an architecture without one.
kor_arm_setting() {  # arch variable
  local file=$root/cmake/toolchains/$1.cmake value
  [ "$1" != debian-cross ] && [ -f "$file" ] || return 1
  value=$(sed -n "s/^set($2 \\([^ )]*\\))\$/\\1/p" "$file")
  [ -n "$value" ] && echo "$value"
}
kor_arm_triplet() {  # arch
  kor_arm_setting "$1" KOR_CROSS_TRIPLET
}
kor_arm_qemu() {  # arch
  kor_arm_setting "$1" KOR_CROSS_QEMU
}
# The cross build's tree, kept between runs: the binaryDir of the
# architecture's configure preset (CMakePresets.json).
kor_arm_build_dir() {  # arch
  echo "$root/build/$1"
}

# The commands of a block of the recipe of docs/handheld.md: the indented
# lines between "<!-- recipe: NAME -->" and "<!-- recipe: end -->", a line
# ending in a backslash joined with the next; one command a line. Fails
# when the block is missing or empty.
kor_arm_recipe_block() {  # packages|build
  awk -v start="<!-- recipe: $1 -->" '
    $0 == start { inside = 1; next }
    $0 == "<!-- recipe: end -->" { inside = 0; next }
    inside && /^    / {
      line = substr($0, 5)
      if (line ~ /\\$/) { command = command substr(line, 1, length(line) - 1); next }
      print command line
      found = 1
      command = ""
    }
    END { exit !found }' "$arm_recipe_doc"
}
# The architecture the recipe adds (its "dpkg --add-architecture").
kor_arm_recipe_arch() {
  kor_arm_recipe_block packages | sed -n 's/.*dpkg --add-architecture \([^ ]*\).*/\1/p' | head -n 1 | grep .
}
# The packages its apt-get install line names, one a line.
kor_arm_recipe_packages() {
  kor_arm_recipe_block packages | sed -n 's/.*apt-get install//p' | tr ' ' '\n' | grep -v -e '^$' -e '^-'
}

# What the roots hold (tools/debian-packages.txt). A change there, of the
# recipe or of the archive makes them anew.
mapfile -t kor_arm_base_packages < <(kor_debian_packages arm-base)
kor_arm_packages() {  # arch
  kor_debian_packages arm-target "$1" "$(kor_arm_triplet "$1")" | paste -sd ' '
}
# The security archive carries no armel: an armel root takes the main and
# updates archives only, so that its amd64 and armel packages match.
kor_arm_security_for() {  # arch security
  [ "$1" = armel ] || echo "$2"
}
kor_arm_recipe() {  # base|ARCH|recipe mirror security
  local base="Debian 12 minbase from $2, bookworm and bookworm-updates; ${kor_arm_base_packages[*]}"
  if [ "$1" = base ]; then
    echo "$base"
    return
  fi
  local arch=$1
  [ "$1" != recipe ] || arch=$(kor_arm_recipe_arch) || return 1
  local s
  s=$(kor_arm_security_for "$arch" "$3")
  local source="$arch from bookworm${s:+ and bookworm-security from $s}"
  if [ "$1" = recipe ]; then
    echo "$base | $source; the recipe of docs/handheld.md: $(kor_arm_recipe_block packages | paste -sd ';')"
  else
    echo "$base | $source; $(kor_arm_packages "$1")"
  fi
}
# The root an architecture's step runs in: the recipe's for bounce.
kor_arm_root_of() {  # arch step
  if [ "$2" = bounce ]; then echo "$arm_roots/recipe"; else echo "$arm_roots/$1"; fi
}

# Skips the test at once with KOR_ARM=skip or where this machine cannot
# make and enter the roots; sets mirror and security.
kor_arm_usable() {  # tag
  [ "${KOR_ARM:-}" != skip ] || kor_skip KOR_ARM "$1" "KOR_ARM=skip"
  local why
  if why=$(kor_root_unusable); then
    kor_skip KOR_ARM "$1" "$why"
  fi
  mirror=${KOR_ARM_MIRROR:-$(kor_root_mirror)} || kor_skip KOR_ARM "$1" "this machine's apt sources name no Debian archive"
  security=$(kor_root_mirror security) || security=
}
