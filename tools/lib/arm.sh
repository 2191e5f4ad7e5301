# shellcheck shell=bash
# The variables set here are for the scripts that source this file.
# shellcheck disable=SC2034
# What the ARM stage's tests share (tools/stages/arm-root.sh, arm-run.sh):
# the architectures, what their Debian roots hold, and where they live.
# The stage cross-builds the toolkit, both demos and the whole test suite
# for armhf, armel (ARMv5TE, the class of the original handhelds) and arm64
# and runs them under qemu-user: the suite on classic SDL 1.2 and on
# sdl12-compat, the demo and the handheld demo once per architecture, and
# for armhf examples/bounce built with the installed toolchain file. Each
# architecture builds in a Debian 12 root of its own under build/arm/roots
# (the SDL -dev packages of two foreign architectures conflict), copied
# from one debootstrap and kept, so a second run only builds and tests.
# This machine's package architectures and binfmt settings are not touched:
# the roots are entered in a user namespace that registers its own binfmt
# handlers (tools/lib/debian-root.sh).
# Where the machine cannot run it (not root, inside a chroot, no user
# namespaces or no binfmt_misc of their own, no network for roots not yet
# made) each test says why and is skipped (exit status 77).
#   KOR_ARM=require    fail instead of skipping
#   KOR_ARM=skip       skip at once
# Source it after common.sh and debian-root.sh, with root set to the
# project's directory:
#   . "$root/tools/lib/arm.sh"

arm_work=${root:?set root before sourcing this file}/build/arm
arm_roots=$arm_work/roots

# Every architecture: its multiarch triplet and its qemu-user program.
kor_arm_triplet() {  # arch
  case "$1" in
    armhf) echo arm-linux-gnueabihf ;;
    armel) echo arm-linux-gnueabi ;;
    arm64) echo aarch64-linux-gnu ;;
    *) return 1 ;;
  esac
}
kor_arm_qemu() {  # arch
  case "$1" in
    arm64) echo qemu-aarch64 ;;
    *) echo qemu-arm ;;
  esac
}

# What the roots hold. A change here (or of the archive) makes them anew.
kor_arm_base_packages=(cmake make pkg-config qemu-user-static fonts-freefont-ttf clang-format)
kor_arm_packages() {  # arch
  local a=$1
  echo "g++-$(kor_arm_triplet "$a") libsdl1.2-dev:$a libsdl-image1.2-dev:$a libsdl-ttf2.0-dev:$a" \
       "libsdl-mixer1.2-dev:$a libsdl1.2-compat:$a libpng-dev:$a libgif-dev:$a libpugixml-dev:$a zlib1g-dev:$a libzstd-dev:$a libjpeg-dev:$a libgtest-dev:$a libgmock-dev:$a"
}
# The security archive carries no armel: an armel root takes the main and
# updates archives only, so that its amd64 and armel packages match.
kor_arm_security_for() {  # arch security
  [ "$1" = armel ] || echo "$2"
}
kor_arm_recipe() {  # base|arch mirror security
  local base="Debian 12 minbase from $2, bookworm and bookworm-updates; ${kor_arm_base_packages[*]}"
  if [ "$1" = base ]; then
    echo "$base"
    return
  fi
  local s
  s=$(kor_arm_security_for "$1" "$3")
  echo "$base | $1 from bookworm${s:+ and bookworm-security from $s}; $(kor_arm_packages "$1")"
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
