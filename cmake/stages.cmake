# The test command's long stages as CTest tests: each has the label stage
# and a label of its own (ctest -L arm runs the ARM stage, ctest -L stage
# all of them; the test presets of the suite leave them out). A stage that
# this machine cannot run exits with 77 (SKIP_RETURN_CODE) after saying why;
# the Debian roots that stages build in are CTest fixtures, made once and
# kept under build/. Each test gets KOR_RESULT_NAME (what it checks, the
# name of its line in the test command's summary) in its environment, and
# KOR_JOBS, the processors it may use (its PROCESSORS).
# Budgets scale with the processors as the stages' own did.

set(KOR_STAGE_DIR ${PROJECT_SOURCE_DIR}/tools/stages)

# kor_stage(NAME LABEL "WHAT" [TIMEOUT s] [PROCESSORS n] [ENVIRONMENT var=value...]
#           [SETUP fixture...] [REQUIRES fixture...] COMMAND script args...)
function(kor_stage name label what)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "TIMEOUT;PROCESSORS" "ENVIRONMENT;SETUP;REQUIRES;COMMAND")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 1800)
  endif()
  if(NOT arg_PROCESSORS)
    set(arg_PROCESSORS ${KOR_STAGE_JOBS})
  endif()
  list(POP_FRONT arg_COMMAND script)
  add_test(NAME stage.${name} COMMAND bash ${KOR_STAGE_DIR}/${script} ${arg_COMMAND})
  set_tests_properties(stage.${name} PROPERTIES
    LABELS "stage;${label}" SKIP_RETURN_CODE 77 TIMEOUT ${arg_TIMEOUT} PROCESSORS ${arg_PROCESSORS}
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;KOR_JOBS=${arg_PROCESSORS};KOR_RESULT_NAME=${what};${arg_ENVIRONMENT}")
  if(arg_SETUP)
    set_tests_properties(stage.${name} PROPERTIES FIXTURES_SETUP "${arg_SETUP}")
  endif()
  if(arg_REQUIRES)
    set_tests_properties(stage.${name} PROPERTIES FIXTURES_REQUIRED "${arg_REQUIRES}")
  endif()
endfunction()

set(root ${PROJECT_SOURCE_DIR})
set(build ${PROJECT_BINARY_DIR})

# Every shell script of the tree through shellcheck.
kor_stage(shellcheck shellcheck "shellcheck" PROCESSORS 1 TIMEOUT 600
  COMMAND shellcheck.sh ${root})

# The facts the docs repeat, against the one place each is written.
kor_stage(docs docs "docs against the package list and the toolchain files" PROCESSORS 1 TIMEOUT 60
  COMMAND docs.sh ${root})

# An install into a moved prefix, and the examples built against it.
kor_stage(install install "installed package" TIMEOUT 1200
  ENVIRONMENT "KOR_COMPAT_DIR=${KOR_COMPAT_DIR}"
  COMMAND install.sh ${root} ${build})

# The real demo under valgrind's memcheck, on each SDL implementation.
foreach(variant ${KOR_SDL_VARIANTS})
  kor_stage(memcheck.${variant} memcheck "demo under valgrind, ${KOR_SDL_TITLE_${variant}}"
    PROCESSORS 1 TIMEOUT 1200 ENVIRONMENT "${KOR_SDL_ENV_${variant}}"
    COMMAND demo-memcheck.sh ${root} ${build})
endforeach()

# The Debian packages: built and linted (fixture kor-debs), a pristine
# Debian 12 root for them (fixture packages-root), and a fresh copy of it
# where they are installed with apt and the examples built and run.
math(EXPR kor_packages_budget "300 + 1200 / ${KOR_STAGE_JOBS}")
kor_stage(packages.debs packages "Debian packages built and linted" TIMEOUT 1800
  SETUP kor-debs COMMAND packages-debs.sh ${root})
kor_stage(packages.root packages "a Debian 12 root for the packages" PROCESSORS 1 TIMEOUT ${kor_packages_budget}
  REQUIRES kor-debs SETUP packages-root COMMAND packages-root.sh ${root})
kor_stage(packages.install packages "packages installed in a fresh root" TIMEOUT 1200
  REQUIRES "kor-debs;packages-root" COMMAND packages-install.sh ${root})

# The ARM builds under emulation: for each architecture of KOR_ARM_ARCHS
# (by default every toolchain file of cmake/toolchains/) a Debian 12 root
# of its own, copied from one base root (fixtures arm-root-base,
# arm-root-ARCH); in it the cross build with the architecture's preset,
# warnings as errors (fixture arm-build-ARCH), its suite on each SDL
# implementation, the demo and the handheld demo. For armhf, the recipe of
# docs/handheld.md as written, in a root of its own made by the recipe's
# package commands (fixture arm-root-recipe): the toolkit built, installed
# and examples/bounce built with the installed toolchain file. The
# architectures go side by side, each with its share of the processors.
# KOR_ARM_ARCHS and KOR_ARM_BUDGET in the environment when configuring
# (tools/run-tests configures each time it runs) set them.
file(GLOB kor_toolchains RELATIVE ${root}/cmake/toolchains ${root}/cmake/toolchains/*.cmake)
list(REMOVE_ITEM kor_toolchains debian-cross.cmake)
list(TRANSFORM kor_toolchains REPLACE "\\.cmake$" "")
string(JOIN " " kor_arm_default ${kor_toolchains})
set(KOR_ARM_ARCHS "${kor_arm_default}" CACHE STRING "The architectures of the ARM stage")
if(DEFINED ENV{KOR_ARM_ARCHS})
  set(KOR_ARM_ARCHS "$ENV{KOR_ARM_ARCHS}" CACHE STRING "The architectures of the ARM stage" FORCE)
endif()
separate_arguments(kor_arm_archs UNIX_COMMAND "${KOR_ARM_ARCHS}")
list(LENGTH kor_arm_archs kor_arm_count)
math(EXPR kor_arm_jobs "(${KOR_STAGE_JOBS} + ${kor_arm_count} - 1) / ${kor_arm_count}")
if(DEFINED ENV{KOR_ARM_BUDGET} AND "$ENV{KOR_ARM_BUDGET}" MATCHES "^[1-9][0-9]*$")
  set(kor_arm_budget $ENV{KOR_ARM_BUDGET})
else()
  math(EXPR kor_arm_budget "300 + 1800 / ${KOR_STAGE_JOBS}")
endif()
kor_stage(arm.root.base arm "ARM: the base Debian root" PROCESSORS 1 TIMEOUT ${kor_arm_budget}
  SETUP arm-root-base COMMAND arm-root.sh ${root} base)
foreach(arch ${kor_arm_archs})
  if(NOT arch IN_LIST kor_toolchains)
    string(JOIN ", " kor_known ${kor_toolchains})
    message(FATAL_ERROR "KOR_ARM_ARCHS: no toolchain file for '${arch}' (${kor_known})")
  endif()
  kor_stage(arm.root.${arch} arm "ARM ${arch}: its Debian root" PROCESSORS 1 TIMEOUT ${kor_arm_budget}
    REQUIRES arm-root-base SETUP arm-root-${arch} COMMAND arm-root.sh ${root} ${arch})
  kor_stage(arm.${arch}.build arm "ARM ${arch}: build" PROCESSORS ${kor_arm_jobs} TIMEOUT ${kor_arm_budget}
    REQUIRES arm-root-${arch} SETUP arm-build-${arch} COMMAND arm-run.sh ${root} ${arch} build)
  foreach(variant ${KOR_SDL_VARIANTS})
    kor_stage(arm.${arch}.tests.${variant} arm "ARM ${arch}: tests, ${KOR_SDL_TITLE_${variant}}" PROCESSORS ${kor_arm_jobs}
      TIMEOUT ${kor_arm_budget} REQUIRES arm-build-${arch} COMMAND arm-run.sh ${root} ${arch} tests ${variant})
  endforeach()
  kor_stage(arm.${arch}.demo arm "ARM ${arch}: demo and handheld demo" PROCESSORS 1 TIMEOUT ${kor_arm_budget}
    REQUIRES arm-build-${arch} COMMAND arm-run.sh ${root} ${arch} demo)
  if(arch STREQUAL "armhf")
    kor_stage(arm.root.recipe arm "ARM ${arch}: a Debian root by the recipe of docs/handheld.md" PROCESSORS 1
      TIMEOUT ${kor_arm_budget} REQUIRES arm-root-base SETUP arm-root-recipe COMMAND arm-root.sh ${root} recipe)
    kor_stage(arm.${arch}.bounce arm "ARM ${arch}: the recipe of docs/handheld.md, examples/bounce with the installed toolchain file"
      PROCESSORS ${kor_arm_jobs} TIMEOUT ${kor_arm_budget} REQUIRES arm-root-recipe
      COMMAND arm-run.sh ${root} ${arch} bounce)
  endif()
endforeach()

# The browser build: catch (desktop and handheld) and level built with
# tools/build-web, their native records replayed in headless chromium and
# compared pixel for pixel with the native replays, real keys, and the
# sprite scene's draw times against the native build. The libraries built
# from Debian's source packages, the toolkit and the test driver are kept
# under build/web between runs.
# It takes a third of the processors (its builds use them; its replays run
# paced, as a player sees them, beside the other stages).
math(EXPR kor_web_jobs "(${KOR_STAGE_JOBS} + 2) / 3")
math(EXPR kor_web_budget "300 + 2400 / ${kor_web_jobs}")
kor_stage(web web "browser: replays against the native pixels, keys, the scene's speed"
  PROCESSORS ${kor_web_jobs} TIMEOUT ${kor_web_budget} COMMAND web.sh ${root} ${build})
