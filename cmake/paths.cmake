# SPDX-License-Identifier: MIT
# Included before project(), which itself fails on some of these: a source
# or build folder whose path holds a character that CMake, Ninja or CPack
# breaks on there stops configure, naming the path and the characters.
# Tried with CMake 3.25: a [ or ] sends CPack's and GoogleTest's globs
# astray (an empty .deb); a " or ; breaks project() in the build folder,
# and cpack or the build in the source folder; a newline breaks Ninja; a #
# in the build folder breaks add_custom_command(). A \ never gets here:
# CMake reads it as a /.
function(refuse_characters what path codes)
  set(found "")
  foreach(code IN LISTS codes)
    string(ASCII ${code} character)
    string(FIND "${path}" "${character}" at)
    if(at GREATER -1)
      if(code EQUAL 10)
        set(character "a newline")
      endif()
      string(APPEND found " ${character}")
    endif()
  endforeach()
  if(found)
    message(FATAL_ERROR "The ${what} folder's path holds${found}, which this build cannot "
      "handle there:\n${path}\nChoose a folder whose path holds none of them.")
  endif()
endfunction()
# newline " # ; [ ]
refuse_characters(source "${CMAKE_SOURCE_DIR}" "10;34;59;91;93")
refuse_characters(build "${CMAKE_BINARY_DIR}" "10;34;35;59;91;93")
