# Installs the toolkit like any other library: libkor.a, its headers under
# include/kor (same layout as base/), a pkg-config file kor.pc and a CMake
# package (find_package(KOR) gives KOR::kor). Also installs the sprite tool
# bin/kor-sprite, and the demo with its data files and a launcher,
# bin/kor-demo, that runs it from there.
#
#   cmake --install build --prefix /opt/kor
#
# Every installed file finds the others by relative paths, so the install
# tree can be moved or installed under another --prefix than configured.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KOR_INSTALL_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/kor")
set(KOR_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/KOR")
set(KOR_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
set(KOR_INSTALL_DEMODATADIR "${CMAKE_INSTALL_DATADIR}/kor/demo")
set(KOR_INSTALL_DEMOEXEDIR "${CMAKE_INSTALL_LIBEXECDIR}/kor")

# Path of the install directory `to` as seen from the install directory
# `from` (both relative to the prefix); absolute `to` stays absolute.
function(kor_path_from out from to)
  if(IS_ABSOLUTE "${to}")
    set(${out} "${to}" PARENT_SCOPE)
  elseif(IS_ABSOLUTE "${from}")
    set(${out} "${CMAKE_INSTALL_PREFIX}/${to}" PARENT_SCOPE)
  else()
    file(RELATIVE_PATH rel "/kor-prefix/${from}" "/kor-prefix/${to}")
    string(REGEX REPLACE "/$" "" rel "${rel}")
    if(rel STREQUAL "")
      set(rel ".")
    endif()
    set(${out} "${rel}" PARENT_SCOPE)
  endif()
endfunction()

# The library and its public headers. Installed code includes "kor.h" (or
# any header by its path below include/kor), as the build tree's base/ does.
# base/internal/ holds the toolkit's own headers, which games do not
# include: they are not installed.
target_include_directories(kor PUBLIC $<INSTALL_INTERFACE:${KOR_INSTALL_INCLUDEDIR}>)
install(TARGETS kor EXPORT KORTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/base/
  DESTINATION ${KOR_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h"
  PATTERN "internal" EXCLUDE)

# The CMake package. KOR::kor links PkgConfig::KOR_SDL, which the config
# file creates afresh from the SDL .pc files of the machine it runs on.
install(EXPORT KORTargets
  NAMESPACE KOR::
  FILE KORTargets.cmake
  DESTINATION ${KOR_INSTALL_CMAKEDIR})
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/KORConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KORConfig.cmake
  INSTALL_DESTINATION ${KOR_INSTALL_CMAKEDIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/KORConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/KORConfig.cmake
  ${PROJECT_BINARY_DIR}/KORConfigVersion.cmake
  DESTINATION ${KOR_INSTALL_CMAKEDIR})

# The pkg-config file; its prefix is found from the file's own place.
kor_path_from(KOR_PC_PREFIX "${KOR_INSTALL_PKGCONFIGDIR}" ".")
if(IS_ABSOLUTE "${KOR_PC_PREFIX}")
  set(KOR_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  set(KOR_PC_PREFIX "\${pcfiledir}/${KOR_PC_PREFIX}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(KOR_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(KOR_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/kor.pc.in ${PROJECT_BINARY_DIR}/kor.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kor.pc DESTINATION ${KOR_INSTALL_PKGCONFIGDIR})

# The demo: the program in libexec, its data in share/kor/demo, and the
# launcher in bin, which changes into the data directory and runs it.
install(TARGETS kor-demo RUNTIME DESTINATION ${KOR_INSTALL_DEMOEXEDIR})
install(DIRECTORY DESTINATION ${KOR_INSTALL_DEMODATADIR})
if(TARGET kor_demo_data)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/demo-data/
    DESTINATION ${KOR_INSTALL_DEMODATADIR})
endif()
kor_path_from(KOR_DEMO_DATA "${CMAKE_INSTALL_BINDIR}" "${KOR_INSTALL_DEMODATADIR}")
kor_path_from(KOR_DEMO_EXE "${CMAKE_INSTALL_BINDIR}" "${KOR_INSTALL_DEMOEXEDIR}/kor-demo")
foreach(path KOR_DEMO_DATA KOR_DEMO_EXE)
  if(NOT IS_ABSOLUTE "${${path}}")
    set(${path} "\$here/${${path}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/kor-demo.sh.in ${PROJECT_BINARY_DIR}/kor-demo.sh @ONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/kor-demo.sh
  DESTINATION ${CMAKE_INSTALL_BINDIR}
  RENAME kor-demo)

# The manuals, with the project's version filled in, into man/ of the build.
foreach(page docs/man/kor.7 docs/man/kor-demo.6 tools/kor-sprite/kor-sprite.1)
  get_filename_component(name ${page} NAME)
  configure_file(${PROJECT_SOURCE_DIR}/${page}.in ${PROJECT_BINARY_DIR}/man/${name} @ONLY)
endforeach()

# kor-sprite, the sprite tool, and its manual.
install(TARGETS kor-sprite RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/man/kor-sprite.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The toolchain files for cross builds to the ARM architectures (a game's
# own build takes one with -DCMAKE_TOOLCHAIN_FILE).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/cmake/toolchains/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/kor/toolchains
  FILES_MATCHING PATTERN "*.cmake")

# The manuals, and the example games with their data and sources, as a
# starting point for a game of one's own.
install(FILES ${PROJECT_BINARY_DIR}/man/kor.7 DESTINATION ${CMAKE_INSTALL_MANDIR}/man7)
install(FILES ${PROJECT_BINARY_DIR}/man/kor-demo.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/kor/examples
  PATTERN "build" EXCLUDE
  PATTERN ".gitignore" EXCLUDE)
