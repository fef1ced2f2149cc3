# SPDX-License-Identifier: MIT
# Run by cpack on the staged files: strips the programs as Debian's dh_strip
# does, of their symbols and of the sections .comment and .note; the other
# .note.* sections, the build ID's among them, stay.
if(CPACK_INSTALLED_DIRECTORIES)
  return() # the source archive, which holds no program
endif()
file(GLOB_RECURSE staged "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(file MATCHES "/bin/[^/]+$")
    execute_process(COMMAND "${package_strip}" --remove-section=.comment --remove-section=.note
      "${file}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
