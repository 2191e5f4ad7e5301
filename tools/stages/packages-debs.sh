#!/usr/bin/env bash
# The Debian packages (CTest fixture kor-debs, cmake/stages.cmake): builds
# them with tools/build-debs (lintian errors fail it) and checks that each
# holds what it is for.
#   tools/stages/packages-debs.sh ROOT
set -uo pipefail

root=$(cd "$1" && pwd)
# shellcheck source=tools/lib/packages.sh
. "$root/tools/lib/packages.sh"
tag="packages"
mkdir -p "$pkg_work"

if ! bash "$root/tools/build-debs" >"$pkg_work/build-debs.log" 2>&1; then
  tail -n 30 "$pkg_work/build-debs.log" | sed 's/^/    /'
  kor_fail "$tag" "tools/build-debs failed (log: $pkg_work/build-debs.log)"
fi
mapfile -t debs < <(kor_packages_debs) || true
[ ${#debs[@]} -eq 2 ] || kor_fail "$tag" "tools/build-debs made no libkor-dev or no kor package"
lint=$(grep -c '^[EW]: ' "$root/build/debs/lintian.log" || true)
echo "packages: built $(for deb in "${debs[@]}"; do basename "$deb"; done | tr '\n' ' ')"
echo "packages: lintian: $lint errors and warnings"
# Each package must hold what it is for.
contents() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|'; }
dev=$(contents "${debs[0]}")
tool=$(contents "${debs[1]}")
has() {  # listing package pattern
  grep -qE "^$3\$" <<<"$1" || kor_fail "$tag" "$2 holds nothing matching $3"
}
for want in /usr/include/kor/kor.h '/usr/lib/[^/]+/libkor\.a' '/usr/lib/[^/]+/pkgconfig/kor\.pc' \
            '/usr/lib/[^/]+/cmake/KOR/KORConfig\.cmake' '/usr/share/kor/toolchains/.+\.cmake' \
            /usr/share/kor/examples/bounce/bounce.cpp /usr/share/kor/examples/catch/catch.cpp \
            /usr/share/kor/examples/level/level.cpp /usr/share/kor/examples/level/data/level.tmx \
            /usr/share/man/man7/kor.7.gz; do
  has "$dev" libkor-dev "$want"
done
# Only the public headers: none of base/internal/.
if grep -qE '^/usr/include/kor/internal(/|$)' <<<"$dev"; then
  kor_fail "$tag" "libkor-dev holds the internal headers (/usr/include/kor/internal)"
fi
for want in /usr/bin/kor-sprite /usr/bin/kor-demo /usr/share/man/man1/kor-sprite.1.gz /usr/share/man/man6/kor-demo.6.gz \
            /usr/share/kor/demo/2d/sprites/espiral/info; do
  has "$tool" kor "$want"
done
kor_pass "$tag" "lintian: no errors, $lint lines E/W"
