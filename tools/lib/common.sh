# Shell helpers shared by the scripts in tools/; source it:
#   . "$root/tools/lib/common.sh"

# The directory of sdl12-compat's libSDL-1.2.so.0 for a multiarch triplet
# (default: this machine's; Debian puts it under the triplet), which programs
# load instead of classic SDL 1.2 with LD_LIBRARY_PATH set to it.
#   kor_compat_dir [TRIPLET]     e.g. kor_compat_dir arm-linux-gnueabihf
kor_compat_dir() {
  local triplet=${1:-}
  [ -n "$triplet" ] || triplet=$(gcc -print-multiarch 2>/dev/null) || triplet=
  [ -n "$triplet" ] || triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null) || triplet=
  if [ -z "$triplet" ]; then
    local found
    found=$(find /usr/lib -maxdepth 3 -path '*/sdl12-compat/libSDL-1.2.so.0' 2>/dev/null | head -n 1)
    [ -n "$found" ] && { dirname "$found"; return 0; }
  fi
  echo "/usr/lib/${triplet:-unknown}/sdl12-compat"
}
