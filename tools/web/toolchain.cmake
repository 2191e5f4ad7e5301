# CMake toolchain file: builds a KOR game for the browser with Debian 12's
# emscripten (emcc 3.1.6), against the toolkit and libraries built for the
# browser by tools/build-web (which runs it for you):
#   tools/build-web GAME_DIR OUT_DIR                       # the usual way
#   cmake -S mygame -B build-web -DCMAKE_TOOLCHAIN_FILE=<kor>/tools/web/toolchain.cmake
#   cmake --build build-web            # mygame.html, mygame.js, mygame.wasm, mygame.data
# find_package(KOR) then finds the browser's toolkit (KOR_DIR, below), and
# every program of the project is linked for the page (tools/web/game.cmake):
# the frame loop may wait (Asyncify), the files listed in KOR_WEB_FILES are
# packed into its .data, and NAME.html, the page, is written beside it.
# Settings (-D...), all optional:
#   KOR_WEB_DIR    where tools/build-web keeps the browser build (default:
#                  build/web of the KOR tree this file is in)
#   KOR_DIR        the toolkit's package (default: $KOR_WEB_DIR/kor)
#   KOR_WEB_FILES  what the page's file system holds, each PATH or
#                  PATH@WHERE (default: the project's data/ folder at its own
#                  path, and FreeSans.ttf at /usr/share/fonts/truetype/freefont)
get_filename_component(KOR_WEB_ROOT "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(KOR_WEB_DIR "${KOR_WEB_ROOT}/build/web" CACHE PATH "Where the browser build of KOR is kept")
set(KOR_WEB_SYSROOT "${KOR_WEB_DIR}/sysroot" CACHE PATH "The libraries built for the browser (tools/web/build-libs)")
set(KOR_DIR "${KOR_WEB_DIR}/kor" CACHE PATH "The toolkit built for the browser (tools/build-web)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KOR_WEB_DIR KOR_WEB_SYSROOT)

# emcc's own CMake platform, from Debian's emscripten package.
find_program(KOR_EMCC emcc)
if(KOR_EMCC)
  get_filename_component(_kor_emcc "${KOR_EMCC}" REALPATH)
  get_filename_component(_kor_em_root "${_kor_emcc}" DIRECTORY)
endif()
if(NOT KOR_EMCC OR NOT EXISTS "${_kor_em_root}/cmake/Modules/Platform/Emscripten.cmake")
  message(FATAL_ERROR "The browser build needs emcc (Debian's emscripten package: tools/setup-deps installs it)")
endif()
include("${_kor_em_root}/cmake/Modules/Platform/Emscripten.cmake")

# emcc runs with the writable copy of its cache that tools/build-web makes
# (when there), and with node's modules for the optimising link (acorn).
set(_kor_env env "NODE_PATH=/usr/share/nodejs")
if(EXISTS "${KOR_WEB_DIR}/em-cache/.copied")
  list(APPEND _kor_env "EM_CACHE=${KOR_WEB_DIR}/em-cache" "EM_FROZEN_CACHE=")
endif()
set(CMAKE_C_COMPILER_LAUNCHER ${_kor_env})
set(CMAKE_CXX_COMPILER_LAUNCHER ${_kor_env})
set(CMAKE_C_LINKER_LAUNCHER ${_kor_env})
set(CMAKE_CXX_LINKER_LAUNCHER ${_kor_env})

# WebAssembly's 128-bit vectors (the compiler vectorises loops with them:
# the same pixels, drawn in half the time) and bulk memory copies, as the
# libraries of tools/web/build-libs are built; every browser since Chrome
# 91, Firefox 89 and Safari 16.4 has both.
string(APPEND CMAKE_C_FLAGS_INIT " -msimd128 -mbulk-memory")
string(APPEND CMAKE_CXX_FLAGS_INIT " -msimd128 -mbulk-memory")
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -msimd128 -mbulk-memory")

# Release builds unless told otherwise; every program linked for the page.
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type")
endif()
set(CMAKE_PROJECT_INCLUDE "${CMAKE_CURRENT_LIST_DIR}/game.cmake")
