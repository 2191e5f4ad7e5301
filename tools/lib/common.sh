# shellcheck shell=bash
# Shell helpers shared by the scripts in tools/; source it:
#   . "$root/tools/lib/common.sh"

# The directory of sdl12-compat's libSDL-1.2.so.0 for this machine, or for a
# multiarch triplet (Debian puts it under the triplet), which programs load
# instead of classic SDL 1.2 with LD_LIBRARY_PATH set to it.
#   kor_compat_dir
#   kor_compat_dir_of TRIPLET     e.g. kor_compat_dir_of arm-linux-gnueabihf
kor_compat_dir() {
  kor_compat_dir_of ""
}
kor_compat_dir_of() {
  local triplet=$1
  [ -n "$triplet" ] || triplet=$(gcc -print-multiarch 2>/dev/null) || triplet=
  [ -n "$triplet" ] || triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null) || triplet=
  if [ -z "$triplet" ]; then
    local found
    found=$(find /usr/lib -maxdepth 3 -path '*/sdl12-compat/libSDL-1.2.so.0' 2>/dev/null | head -n 1)
    [ -n "$found" ] && { dirname "$found"; return 0; }
  fi
  echo "/usr/lib/${triplet:-unknown}/sdl12-compat"
}

# How many jobs builds and tests run at once: KOR_JOBS when it is a positive
# number (for a machine shared with other work), else every processor.
#   jobs=$(kor_jobs)
kor_jobs() {
  case "${KOR_JOBS:-}" in
    '' | *[!0-9]* | 0*) ;;
    *) echo "$KOR_JOBS"; return 0 ;;
  esac
  [ -z "${KOR_JOBS:-}" ] || echo "KOR_JOBS='$KOR_JOBS' is not a positive number; using every processor" >&2
  nproc 2>/dev/null || echo 2
}
