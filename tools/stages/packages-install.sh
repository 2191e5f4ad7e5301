#!/usr/bin/env bash
# The Debian packages installed with apt into a fresh Debian 12 root (a copy
# of the pristine one, fixture packages-root; the packages from fixture
# kor-debs; cmake/stages.cmake), where examples/bounce, examples/catch and
# examples/level are built from the installed sources in /usr/share/kor/examples, through
# pkg-config and through find_package(KOR) (catch with g++ and with clang++), and run headless: bounce must
# keep its background, catch must report its score and save a drawn
# screenshot, level must reach its goal; kor-sprite checks the installed demo's spiral and the
# installed demo runs (tools/lib/use-packages.sh, run inside). Skipped (77)
# where the pristine root could not be made here.
#   tools/stages/packages-install.sh ROOT
set -uo pipefail

root=$(cd "$1" && pwd)
# shellcheck source=tools/lib/packages.sh
. "$root/tools/lib/packages.sh"
tag="packages installed"

kor_packages_usable "$tag"
exec 9>"$pkg_work/root.lock"
flock 9
kor_root_ready "$pkg_pristine" "$recipe" ||
  kor_skip KOR_PACKAGES "$tag" "the pristine root is not made (stage.packages.root was skipped)"

echo "packages: a fresh root in $pkg_fresh"
kor_root_copy "$pkg_pristine" "$pkg_fresh" || kor_fail "$tag" "copying the pristine root"
mkdir -p "$pkg_fresh/tmp/debs"
cp "${debs[@]}" "$pkg_fresh/tmp/debs/"
inside=()
for deb in "${debs[@]}"; do inside+=("/tmp/debs/$(basename "$deb")"); done
if ! kor_root_apt "$pkg_fresh" install "${inside[@]}" >"$pkg_work/apt-install.log" 2>&1; then
  tail -n 20 "$pkg_work/apt-install.log" | sed 's/^/    /'
  kor_fail "$tag" "apt could not install the packages (log: $pkg_work/apt-install.log)"
fi
echo "packages: apt installed the packages with their dependencies"

cp "$root/tools/support/png_colours.cpp" "$pkg_fresh/tmp/png_colours.cpp"
cp "$root/tools/lib/game-checks.sh" "$pkg_fresh/tmp/game-checks.sh"
cp "$root/tools/lib/use-packages.sh" "$pkg_fresh/tmp/use-packages.sh"
if ! kor_root_chroot "$pkg_fresh" bash /tmp/use-packages.sh >"$pkg_work/use.log" 2>&1; then
  tail -n 30 "$pkg_work/use.log" | sed 's/^/    /'
  kor_fail "$tag" "building or running the examples against the packages failed (log: $pkg_work/use.log)"
fi
grep '^packages: ' "$pkg_work/use.log"
kor_pass "$tag" "bounce, catch and level built with pkg-config and find_package (catch with g++ and clang++), run headless"
