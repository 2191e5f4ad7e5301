# shellcheck shell=bash
# The variables set here are for the scripts that source this file.
# shellcheck disable=SC2034
# What the packages stage's tests share (tools/stages/packages-*.sh): the
# Debian packages tools/build-debs makes, the pristine Debian 12 root they
# are installed into copies of, and that root's recipe. The pristine root
# (kept under build/packages, made once with debootstrap) holds the
# compilers and, downloaded but not installed, everything the packages
# depend on, so that a second run needs no network and apt still resolves
# their dependencies.
#   KOR_PACKAGES=require    fail instead of skipping
# Source it after common.sh and debian-root.sh, with root set to the
# project's directory:
#   . "$root/tools/lib/packages.sh"

pkg_work=${root:?set root before sourcing this file}/build/packages
pkg_pristine=$pkg_work/pristine
pkg_fresh=$pkg_work/root
pkg_tools=(g++ clang cmake make)

# The two packages, in this order: libkor-dev, kor. Fails when one is missing.
kor_packages_debs() {
  local deb
  for deb in "$root"/build/debs/libkor-dev_*.deb "$root"/build/debs/kor_*.deb; do
    [ -f "$deb" ] || return 1
    echo "$deb"
  done
}

# Skips where this machine cannot make or enter a root; sets mirror,
# security and recipe (what the pristine root holds).
kor_packages_usable() {  # tag debs...
  local tag=$1
  shift
  local why
  if why=$(kor_root_chroot_unusable); then
    kor_skip KOR_PACKAGES "$tag" "$why"
  fi
  mirror=${KOR_PACKAGES_MIRROR:-$(kor_root_mirror)} || kor_skip KOR_PACKAGES "$tag" "this machine's apt sources name no Debian archive"
  security=$(kor_root_mirror security) || security=
  # Everything the packages depend on, from their control fields.
  depends=$(for deb in "$@"; do dpkg-deb -f "$deb" Depends; done |
            tr ',' '\n' | sed 's/([^)]*)//; s/|.*//; s/^ *//; s/ *$//' | grep -v '^$' | sort -u | tr '\n' ' ')
  recipe="Debian 12 minbase from $mirror${security:+ and $security}; installed: ${pkg_tools[*]}; downloaded: $depends"
}
