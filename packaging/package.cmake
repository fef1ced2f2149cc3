# SPDX-License-Identifier: MIT
# cpack, or the package preset, makes a Debian package and a .tar.gz of what
# cmake --install installs. The package's date, its architecture and the
# tools it needs are settled when cpack runs, in cpack_options.cmake.in.
set(PACKAGE_MAINTAINER "${PROJECT_NAME} maintainers <maintainers@users.noreply.c-seed-2bec6f0e.example>"
  CACHE STRING "Maintainer line of the Debian package")
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_CONTACT "${PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of the long description are kept short for dpkg; CPack indents them.
set(CPACK_PACKAGE_DESCRIPTION [=[
dice_face reads a drawing of one face of a six-sided die, three rows of
pips (o) and empty cells (:), and prints the value of the face, or unknown.
turn_game reads a count and that many integers, judges a game of turns
played on them, and prints First or Second. Both read standard input,
write at most one line, and exit 1 when the input cannot be read or the
answer cannot be written (a pipe whose reader has gone ends them with
SIGPIPE, unless it is ignored).]=])
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The source archive: every file of the tree under one top folder, without
# git's own, the presets' build trees (build/) and the build tree it is made
# in where that lies within the tree; made again as the binary packages are.
set(CPACK_VERBATIM_VARIABLES ON) # the ignore patterns hold backslashes
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION})
function(path_pattern out path)
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" pattern "${path}")
  set(${out} "${pattern}" PARENT_SCOPE)
endfunction()
path_pattern(source_dir "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES "^${source_dir}/build/" "^${source_dir}/\\.git(/|$)")
# Not for a build tree above the source tree, which would leave out every
# file; cmake/paths.cmake refuses the source tree itself.
cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${PROJECT_SOURCE_DIR}" NORMALIZE build_holds_source)
if(NOT build_holds_source)
  path_pattern(binary_dir "${PROJECT_BINARY_DIR}")
  list(APPEND CPACK_SOURCE_IGNORE_FILES "^${binary_dir}/")
endif()

set(CPACK_STRIP_FILES OFF) # strip.cmake strips as Debian does
set(package_strip "${CMAKE_STRIP}")
set(package_target "${CMAKE_LIBRARY_ARCHITECTURE}") # the programs' multiarch tuple
set(package_changelog "${CMAKE_CURRENT_LIST_DIR}/changelog")
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack_options.cmake.in cpack_options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack_options.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/canonical.cmake)
# CMake makes a package_source target of its own, and reserves the name,
# only where CPack writes CPackSourceConfig.cmake. CMake 3.25's leaves the
# build folder's path unquoted, which a ( or ' in it breaks, and with Ninja
# it makes none where that path holds a $; this one quotes it.
set(CPACK_SOURCE_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackSource.cmake)
include(CPack)
add_custom_target(package_source
  COMMAND ${CMAKE_CPACK_COMMAND} --config ${CPACK_SOURCE_OUTPUT_CONFIG_FILE}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR} USES_TERMINAL VERBATIM)
