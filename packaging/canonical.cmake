# SPDX-License-Identifier: MIT
# Run by cpack on each package it has made: makes it again from its own
# contents, with owners, modes, times and order that do not come from who
# packages or the umask: every member is owned by root, directories and
# programs are 0755 and other files 0644, every time is the package's date,
# and members are in name order. Debian's own tools do it: dpkg-deb for the
# .deb, which also writes its ar members as 0644 and root's, and GNU tar
# with gzip -n for the .tar.gz. Then the package must hold the files that
# cpack staged for it, the programs or CMakeLists.txt among them; one that
# does not is removed, and cpack fails.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")

# No package is left that this script has not made and checked.
macro(fail why)
  file(REMOVE "${package}")
  file(REMOVE_RECURSE "${tree}")
  message(FATAL_ERROR "${package}: ${why}; it is removed")
endmacro()

# Lists with find, which reads no pattern into the path as file(GLOB) does.
function(files_in out dir)
  execute_process(COMMAND find . -mindepth 1 ! -type d -printf "%P\\n" WORKING_DIRECTORY "${dir}"
    OUTPUT_VARIABLE files RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("its staged files cannot be listed")
  endif()
  string(REGEX REPLACE "\n$" "" files "${files}")
  string(REPLACE "\n" ";" files "${files}")
  list(SORT files)
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  file(MAKE_DIRECTORY "${tree}")
  string(REGEX MATCH "\\.deb$" deb "${package}")
  if(deb)
    execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" RESULT_VARIABLE status)
  else()
    execute_process(COMMAND tar -xzf "${package}" -C "${tree}" RESULT_VARIABLE status)
  endif()
  if(NOT status EQUAL 0)
    fail("cannot be unpacked")
  endif()
  # X: a directory, or a file that someone may already run.
  execute_process(COMMAND chmod -R u=rwX,go=rX . WORKING_DIRECTORY "${tree}" RESULT_VARIABLE status)
  if(status EQUAL 0)
    execute_process(COMMAND find . -exec touch -h -d "@${epoch}" {} +
      WORKING_DIRECTORY "${tree}" RESULT_VARIABLE status)
  endif()
  if(NOT status EQUAL 0)
    fail("its members' modes and times cannot be set")
  endif()
  file(REMOVE "${package}")
  if(deb)
    execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build "${tree}" "${package}"
      OUTPUT_QUIET RESULT_VARIABLE status)
  else()
    execute_process(COMMAND find . -mindepth 1 -maxdepth 1 -printf "%P\\n"
      WORKING_DIRECTORY "${tree}" OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REPLACE "\n" ";" top "${top}")
    execute_process(
      COMMAND tar --create --file=- --format=gnu --sort=name --owner=0 --group=0
        --numeric-owner "--mtime=@${epoch}" -- ${top}
      COMMAND gzip -9n
      WORKING_DIRECTORY "${tree}" OUTPUT_FILE "${package}" RESULTS_VARIABLE status)
  endif()
  if(NOT status MATCHES "^0(;0)*$")
    fail("cannot be made again from its contents")
  endif()
  file(REMOVE_RECURSE "${tree}")

  # What it holds, against what was staged: the .deb's files lie under ./,
  # the .tar.gz's under one top folder, named as the staging folder is.
  if(deb)
    execute_process(COMMAND dpkg-deb --fsys-tarfile "${package}" COMMAND tar -t
      OUTPUT_VARIABLE held RESULTS_VARIABLE status)
    set(prefix "./")
  else()
    execute_process(COMMAND tar -tzf "${package}" OUTPUT_VARIABLE held RESULT_VARIABLE status)
    get_filename_component(prefix "${CPACK_TEMPORARY_DIRECTORY}" NAME)
    string(APPEND prefix "/")
  endif()
  if(NOT status MATCHES "^0(;0)*$")
    fail("cannot be listed")
  endif()
  string(REPLACE "\n" ";" members "${held}")
  list(FILTER members EXCLUDE REGEX "/$|^$")
  string(LENGTH "${prefix}" prefix_length)
  set(held "")
  foreach(member IN LISTS members)
    string(FIND "${member}" "${prefix}" at)
    if(at EQUAL 0)
      string(SUBSTRING "${member}" ${prefix_length} -1 member)
    endif()
    list(APPEND held "${member}")
  endforeach()
  list(SORT held)
  files_in(staged "${CPACK_TEMPORARY_DIRECTORY}")
  if(deb)
    list(FILTER staged INCLUDE REGEX "/") # its control files lie at the top
  endif()
  if(CPACK_INSTALLED_DIRECTORIES)
    set(needed CMakeLists.txt)
  elseif(deb)
    set(needed usr/bin/dice_face usr/bin/turn_game)
  else()
    set(needed bin/dice_face bin/turn_game)
  endif()
  set(missing ${needed})
  if(staged)
    list(REMOVE_ITEM missing ${staged})
  endif()
  if(missing)
    fail("cpack staged no ${missing}")
  endif()
  if(NOT held STREQUAL staged)
    list(LENGTH held held_count)
    list(LENGTH staged staged_count)
    set(missing ${staged})
    if(held)
      list(REMOVE_ITEM missing ${held})
    endif()
    list(JOIN missing ", " missing)
    fail("holds ${held_count} of the ${staged_count} files staged for it; missing: ${missing}")
  endif()
endforeach()
