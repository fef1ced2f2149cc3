# SPDX-License-Identifier: MIT
# What is installed beside the programs: the man pages, and the changelog
# and copyright file that a Debian package keeps in its doc directory.

# The version stands in the man pages and the changelog too; a release that
# forgets one of them fails here rather than shipping two versions.
file(STRINGS packaging/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^${package_name} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog does not begin with version ${PROJECT_VERSION}")
endif()
foreach(page dice_face turn_game)
  file(STRINGS man/${page}.1 title REGEX "^\\.TH ")
  string(REPLACE "\\-" "-" title "${title}") # roff's hyphen
  if(NOT title MATCHES "\"${package_name} ${PROJECT_VERSION}\"")
    message(FATAL_ERROR "man/${page}.1 does not carry version ${PROJECT_VERSION}")
  endif()
endforeach()

# Manuals and the changelog are installed compressed, as Debian ships them;
# -n keeps the name and time out of the header, so the bytes depend on the
# text alone.
set(compressed)
foreach(source man/dice_face.1 man/turn_game.1 packaging/changelog)
  get_filename_component(name ${source} NAME)
  set(target ${CMAKE_BINARY_DIR}/doc/${name}.gz)
  add_custom_command(OUTPUT ${target}
    COMMAND sh -c "gzip -9n <\"$1\" >\"$2\"" sh ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${target}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND compressed ${target})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed})
install(FILES ${CMAKE_BINARY_DIR}/doc/dice_face.1.gz ${CMAKE_BINARY_DIR}/doc/turn_game.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian's machine-readable copyright file, with the licence text of LICENSE.
file(READ LICENSE licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) <year> <holder>\"")
endif()
set(COPYRIGHT_HOLDER "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*\n(Permission )" "\\1" licence "${licence}")
string(REGEX REPLACE "\n+$" "" licence "${licence}")
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " LICENSE_TEXT " ${licence}")
configure_file(packaging/copyright.in doc/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/doc/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package_name})
