# SPDX-License-Identifier: MIT
# Run by cpack on each package it has made: makes it again from its own
# contents, in a form that does not depend on who packages, where or with
# what umask. Every member is owned by root, directories and programs are
# 0755 and other files 0644, every time is the package's date, and members
# are in name order. Debian's own tools do it: dpkg-deb for the .deb, which
# also writes its ar members as 0644 and root's, and GNU tar with gzip -n for
# the .tar.gz.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  file(MAKE_DIRECTORY "${tree}")
  string(REGEX MATCH "\\.deb$" deb "${package}")
  if(deb)
    execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}"
      COMMAND_ERROR_IS_FATAL ANY)
  else()
    execute_process(COMMAND tar -xzf "${package}" -C "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
  # X: a directory, or a file that someone may already run.
  execute_process(COMMAND chmod -R u=rwX,go=rX "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE members LIST_DIRECTORIES true "${tree}/*")
  execute_process(COMMAND touch -h -d "@${epoch}" "${tree}" ${members} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${package}")
  if(deb)
    execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build "${tree}" "${package}"
      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  else()
    file(GLOB top RELATIVE "${tree}" "${tree}/*")
    execute_process(
      COMMAND tar --create --file=- --format=gnu --sort=name --owner=0 --group=0
        --numeric-owner "--mtime=@${epoch}" ${top}
      COMMAND gzip -9n
      WORKING_DIRECTORY "${tree}" OUTPUT_FILE "${package}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
