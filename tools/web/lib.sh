# shellcheck shell=bash
# What the scripts of KOR's browser build share; source it after
# tools/lib/common.sh:
#   . "$root/tools/web/lib.sh"
# Where it all goes: KOR_WEB_DIR (default build/web of the tree), the
# libraries built by tools/web/build-libs in KOR_WEB_SYSROOT
# ($KOR_WEB_DIR/sysroot).
: "${root:?tools/web/lib.sh needs root, the top of the tree}"
KOR_WEB_DIR=${KOR_WEB_DIR:-$root/build/web}
KOR_WEB_SYSROOT=${KOR_WEB_SYSROOT:-$KOR_WEB_DIR/sysroot}
export KOR_WEB_DIR KOR_WEB_SYSROOT

# The environment emcc runs in: a writable copy of Debian's frozen cache of
# emscripten's system libraries (made once: hard links to its archives, the
# rest copied), so that a library it lacks is built into the copy, offline,
# instead of failing; node's modules for the optimising link (acorn), and
# the option emcc's node needs under node 20 to run its own output.
kor_web_env() {
  command -v emcc >/dev/null 2>&1 ||
    { echo "KOR's browser build needs emcc: tools/setup-deps installs Debian's emscripten" >&2; return 1; }
  local frozen cache=$KOR_WEB_DIR/em-cache
  frozen=$(EM_CACHE="" em-config CACHE 2>/dev/null) || frozen=/usr/share/emscripten/cache
  if [ ! -f "$cache/.copied" ]; then
    rm -rf "$cache"
    mkdir -p "$cache"
    (cd "$frozen" && find . -mindepth 1 -maxdepth 1 ! -name sysroot ! -name cache.lock -exec cp -a {} "$cache/" \;)
    mkdir -p "$cache/sysroot"
    (cd "$frozen/sysroot" && find . -mindepth 1 -maxdepth 1 ! -name lib -exec cp -a {} "$cache/sysroot/" \;)
    cp -al "$frozen/sysroot/lib" "$cache/sysroot/lib"
    touch "$cache/.copied"
  fi
  export EM_CACHE=$cache EM_FROZEN_CACHE=
  export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
}

# A hash of what a library's build reads besides its recipe: its patches
# (tools/web/patches/NAME-*.patch) and, for SDL, the back end.
kor_web_recipe_hash() {  # name
  local files=()
  local f
  for f in "$root"/tools/web/patches/"$1"-*.patch; do [ -f "$f" ] && files+=("$f"); done
  [ "$1" != sdl ] || files+=("$root"/tools/web/sdl/*)
  if [ ${#files[@]} -eq 0 ]; then echo none; return 0; fi
  cat "${files[@]}" | sha256sum | cut -c1-16
}
