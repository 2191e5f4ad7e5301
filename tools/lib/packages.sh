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
# Source it with root set to the project's directory (it sources
# common.sh, debian-root.sh and debian-packages.sh):
#   . "$root/tools/lib/packages.sh"

# shellcheck source=tools/lib/common.sh
. "${root:?set root before sourcing this file}/tools/lib/common.sh"
# shellcheck source=tools/lib/debian-root.sh
. "$root/tools/lib/debian-root.sh"
# shellcheck source=tools/lib/debian-packages.sh
. "$root/tools/lib/debian-packages.sh"

pkg_work=$root/build/packages
pkg_pristine=$pkg_work/pristine
pkg_fresh=$pkg_work/root
# What the pristine root installs to build the examples with.
mapfile -t pkg_tools < <(kor_debian_packages packages-root)

# The two packages, in this order: libkor-dev, kor. Fails when one is missing.
kor_packages_debs() {
  local deb
  for deb in "$root"/build/debs/libkor-dev_*.deb "$root"/build/debs/kor_*.deb; do
    [ -f "$deb" ] || return 1
    echo "$deb"
  done
}

# Fails when the packages are not built, skips where this machine cannot
# make or enter a root; sets debs (the packages), mirror, security and
# recipe (what the pristine root holds).
kor_packages_usable() {  # tag
  local tag=$1
  mapfile -t debs < <(kor_packages_debs) || true
  [ ${#debs[@]} -eq 2 ] || kor_fail "$tag" "the packages are not built (stage.packages.debs)"
  local why
  if why=$(kor_root_chroot_unusable); then
    kor_skip KOR_PACKAGES "$tag" "$why"
  fi
  mirror=${KOR_PACKAGES_MIRROR:-$(kor_root_mirror)} || kor_skip KOR_PACKAGES "$tag" "this machine's apt sources name no Debian archive"
  security=$(kor_root_mirror security) || security=
  # Everything the packages depend on, from their control fields.
  depends=$(for deb in "${debs[@]}"; do dpkg-deb -f "$deb" Depends; done |
            tr ',' '\n' | sed 's/([^)]*)//; s/|.*//; s/^ *//; s/ *$//' | grep -v '^$' | sort -u | tr '\n' ' ')
  recipe="Debian 12 minbase from $mirror${security:+ and $security}; installed: ${pkg_tools[*]}; downloaded: $depends"
}
