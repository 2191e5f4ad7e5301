#!/usr/bin/env bash
# stage: ARM builds under emulation
# Cross-builds the toolkit, both demos and the whole test suite for armhf,
# armel (ARMv5TE, the class of the original handhelds) and arm64, and runs
# them under qemu-user: the suite on classic SDL 1.2 and on sdl12-compat,
# the demo and the handheld demo once per architecture, and for armhf
# examples/bounce built with the installed toolchain file. Each
# architecture builds in a Debian 12 root of its own under build/arm/roots
# (the SDL -dev packages of two foreign architectures conflict), copied
# from one debootstrap and kept, so a second run only builds and tests.
# This machine's package architectures and binfmt settings are not touched:
# the roots are entered in a user namespace that registers its own binfmt
# handlers (tools/lib/debian-root.sh).
#   tools/stages/arm.sh ROOT [BUILD_DIR]
# Where the machine cannot run it (not root, inside a chroot, no user
# namespaces or no binfmt_misc of their own, no network for roots not yet
# made) the stage says why and is skipped (exit status 77).
#   KOR_ARM=require    fail instead of skipping
#   KOR_ARM=skip       skip at once
#   KOR_ARM_ARCHS      the architectures (default: "armhf armel arm64")
#   KOR_ARM_BUDGET     seconds for the whole stage (default: 300 + 1800 / jobs)
#   KOR_JOBS           jobs at once for the whole stage (default: every processor)
# With KOR_STAGE_RESULTS naming a file, one line per result goes there
# (status, tab, name, tab, detail) for the test command's summary.
set -uo pipefail

root=$(cd "$1" && pwd)
self=$root/tools/stages/arm.sh
. "$root/tools/lib/common.sh"
. "$root/tools/lib/debian-root.sh"
work=$root/build/arm
roots=$work/roots
jobs=$(kor_jobs)

# Every architecture: its multiarch triplet and its qemu-user program.
triplet_of() {
  case "$1" in
    armhf) echo arm-linux-gnueabihf ;;
    armel) echo arm-linux-gnueabi ;;
    arm64) echo aarch64-linux-gnu ;;
    *) return 1 ;;
  esac
}
qemu_of() {
  case "$1" in
    arm64) echo qemu-aarch64 ;;
    *) echo qemu-arm ;;
  esac
}

# What the roots hold. A change here (or of the archive) makes them anew.
base_packages=(cmake make pkg-config qemu-user-static fonts-freefont-ttf clang-format)
arch_packages() {  # arch
  local a=$1
  echo "g++-$(triplet_of "$a") libsdl1.2-dev:$a libsdl-image1.2-dev:$a libsdl-ttf2.0-dev:$a" \
       "libsdl-mixer1.2-dev:$a libsdl1.2-compat:$a libpng-dev:$a libgif-dev:$a libjpeg-dev:$a libgtest-dev:$a"
}
# The security archive carries no armel: an armel root takes the main and
# updates archives only, so that its amd64 and armel packages match.
security_for() {  # arch
  [ "$1" = armel ] || echo "$security"
}
base_recipe() {
  echo "Debian 12 minbase from $mirror, bookworm and bookworm-updates; ${base_packages[*]}"
}
arch_recipe() {  # arch
  local s
  s=$(security_for "$1")
  echo "$(base_recipe) | $1 from bookworm${s:+ and bookworm-security from $s}; $(arch_packages "$1")"
}

skip() {  # reason
  kor_stage_skip KOR_ARM arm "ARM builds under emulation" "$1"
}

# --- One architecture (run by the stage below, under its time limit) ---
if [ "${2:-}" = --arch ]; then
  arch=$3 mirror=$4 security=$5
  triplet=$(triplet_of "$arch")
  dir=$roots/$arch
  out=$work/$arch
  mkdir -p "$out"
  recipe=$(arch_recipe "$arch")
  if ! kor_root_ready "$dir" "$recipe"; then
    echo "arm $arch: making the root $dir"
    kor_root_copy "$roots/base" "$dir" || exit 1
    kor_root_sources "$dir" "$mirror" "$(security_for "$arch")"
    # shellcheck disable=SC2046
    if ! { kor_root_chroot "$dir" dpkg --add-architecture "$arch" &&
           kor_root_apt "$dir" update &&
           kor_root_apt "$dir" dist-upgrade &&
           kor_root_apt "$dir" install $(arch_packages "$arch") &&
           kor_root_apt "$dir" clean; }; then
      echo "arm $arch: making the root failed"
      exit 1
    fi
    kor_root_done "$dir" "$recipe"
  fi
  extra=
  [ "$arch" = armhf ] && extra=--bounce
  kor_root_enter "$dir" --bind "$root" --binfmt "$(qemu_of "$arch")" -- \
    bash "$root/tools/lib/arm-suite.sh" "$arch" "$triplet" "$root" "$out" "$jobs" $extra
  exit $?
fi

# --- The base root every architecture's root is copied from ---
if [ "${2:-}" = --base ]; then
  mirror=$3
  dir=$roots/base
  echo "arm: making the base root $dir (debootstrap)"
  kor_root_bootstrap "$dir" "$mirror" >"$work/base.log" 2>&1 || { tail -n 20 "$work/base.log"; exit 1; }
  kor_root_sources "$dir" "$mirror"
  { kor_root_apt "$dir" update && kor_root_apt "$dir" install "${base_packages[@]}" && kor_root_apt "$dir" clean; } \
    >>"$work/base.log" 2>&1 || { tail -n 20 "$work/base.log"; exit 1; }
  kor_root_done "$dir" "$(base_recipe)"
  exit 0
fi

# --- The stage ---
start=$SECONDS
budget=${KOR_ARM_BUDGET:-$((300 + 1800 / jobs))}
[ "${KOR_ARM:-}" != skip ] || skip "KOR_ARM=skip"
read -r -a archs <<<"${KOR_ARM_ARCHS:-armhf armel arm64}"
for a in "${archs[@]}"; do
  triplet_of "$a" >/dev/null || { echo "arm: FAIL: unknown architecture '$a' in KOR_ARM_ARCHS"; exit 1; }
done
if why=$(kor_root_unusable); then
  skip "$why"
fi
mirror=${KOR_ARM_MIRROR:-$(kor_root_mirror)} || skip "this machine's apt sources name no Debian archive"
security=$(kor_root_mirror security) || security=
mkdir -p "$roots"
exec 9>"$work/roots.lock"
flock 9

to_make=()
kor_root_ready "$roots/base" "$(base_recipe)" || to_make+=(base)
for a in "${archs[@]}"; do
  kor_root_ready "$roots/$a" "$(arch_recipe "$a")" || to_make+=("$a")
done
if [ ${#to_make[@]} -gt 0 ] && ! kor_root_reachable "$mirror"; then
  skip "no network: the Debian archive $mirror does not answer, and the roots ${to_make[*]} are not made yet"
fi
echo "arm: budget ${budget} s with $jobs jobs; roots to make: ${to_make[*]:-none}"

left() { echo $((budget - (SECONDS - start))); }
if [[ " ${to_make[*]} " == *" base "* ]]; then
  timeout -k 10 "$(left)" bash "$self" "$root" --base "$mirror"
  rc=$?
  if [ $rc -ne 0 ]; then
    [ $rc -eq 124 ] && echo "arm: FAIL: over the budget of $budget s while making the base root"
    kor_stage_record FAIL "ARM builds under emulation" "making the base root failed (log: $work/base.log)"
    exit 1
  fi
fi

# The architectures side by side: making a root waits mostly on the network
# and dpkg, building and testing on the processors, which they share (each
# builds and tests with its part of the stage's jobs).
per_arch=$(( (jobs + ${#archs[@]} - 1) / ${#archs[@]} ))
declare -A pid
for a in "${archs[@]}"; do
  mkdir -p "$work/$a"
  rm -f "$work/$a/results"
  KOR_JOBS=$per_arch timeout -k 10 "$(left)" bash "$self" "$root" --arch "$a" "$mirror" "$security" >"$work/$a.log" 2>&1 &
  pid[$a]=$!
done
failed=0
for a in "${archs[@]}"; do
  wait "${pid[$a]}"
  rc=$?
  grep -E '^arm |^    ' "$work/$a.log" | head -n 60
  if [ -s "$work/$a/results" ]; then
    while IFS=$'\t' read -r status name detail; do
      echo "arm: $status $name${detail:+ ($detail)}"
      kor_stage_record "$status" "$name" "$detail"
    done <"$work/$a/results"
  fi
  if [ $rc -ne 0 ]; then
    failed=1
    why="failed (log: $work/$a.log)"
    [ $rc -eq 124 ] && why="over the stage's budget of $budget s (log: $work/$a.log)"
    grep -q "^FAIL" "$work/$a/results" 2>/dev/null || kor_stage_record FAIL "ARM $a" "$why"
    echo "arm: $a $why"
  fi
done
echo "arm: $((SECONDS - start)) s for ${archs[*]} (budget $budget s)"
exit $failed
