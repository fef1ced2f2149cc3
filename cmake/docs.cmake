# SPDX-License-Identifier: MIT
# What is installed beside the programs: the man pages, and the changelog
# and copyright file that a Debian package keeps in its doc directory.

# Configure reads these, so that a change to any of them configures again
# at the next build, and the checks below and the copyright file follow it.
set(man_pages man/dice_face.1 man/turn_game.1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  LICENSE packaging/changelog ${man_pages})

# The newest changelog entry gives the version and the date that the man
# pages carry too; a release that forgets one of them fails here rather than
# shipping two versions or two dates.
file(STRINGS packaging/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog does not begin with version ${PROJECT_VERSION}")
endif()
file(STRINGS packaging/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT trailer MATCHES "^ -- .*>  (.+)$")
  message(FATAL_ERROR "packaging/changelog: the newest entry's trailer line has no date "
    "(\" -- Name <address>  Day, DD Mon YYYY HH:MM:SS +ZZZZ\")")
endif()
set(trailer_date "${CMAKE_MATCH_1}") # the next MATCHES clears it
# The day in UTC, as the package's own date (SOURCE_DATE_EPOCH) gives it.
# date -d reads forms that dpkg-parsechangelog does not, such as
# "2026-12-20 00:00:00 +0000": those pass here, and cpack stops on them.
find_program(DATE_PROGRAM date)
if(NOT DATE_PROGRAM)
  message(FATAL_ERROR "date not found: install the Debian package coreutils")
endif()
execute_process(COMMAND "${DATE_PROGRAM}" -u -d "${trailer_date}" +%Y-%m-%d
  OUTPUT_VARIABLE release_date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT release_date MATCHES "^[0-9]+-[0-9]+-[0-9]+$")
  message(FATAL_ERROR "packaging/changelog: the newest entry's trailer line has no date "
    "that date -d reads: \"${trailer_date}\"")
endif()
foreach(page IN LISTS man_pages)
  file(STRINGS ${page} title REGEX "^\\.TH ")
  string(REPLACE "\\-" "-" title "${title}") # roff's hyphen
  if(NOT title MATCHES "\"${PROJECT_NAME} ${PROJECT_VERSION}\"")
    message(FATAL_ERROR "${page} does not carry version ${PROJECT_VERSION}")
  endif()
  if(NOT title MATCHES "^\\.TH [^ ]+ [0-9] ${release_date} ")
    message(FATAL_ERROR "${page} is not dated ${release_date}, as the newest changelog entry is")
  endif()
endforeach()

# Manuals and the changelog are installed compressed, as Debian ships them;
# -n keeps the name and time out of the header, so the bytes depend on the
# text alone.
set(compressed)
foreach(source ${man_pages} packaging/changelog)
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
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
