# SPDX-License-Identifier: MIT
# Included before project(), which itself fails on some of these. Configure
# stops, naming the path and the characters, where the source or build
# folder's path holds one that CMake 3.25, Ninja or CPack broke on there when
# tried: a [ or ] sends CPack's and GoogleTest's globs astray (an empty
# .deb); a " or ; breaks project() in the build folder, and cpack or the
# build in the source folder; a newline breaks Ninja, and so does a | in the
# source folder; a #, < or > in the build folder breaks add_custom_command().
# Not refused: a \, which CMake reads as a /, and the byte 0xff (not
# UTF-8), with which cpack fails in the build folder and leaves no package.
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
# newline " ; [ ] |, and # < > in the build folder
refuse_characters(source "${CMAKE_SOURCE_DIR}" "10;34;59;91;93;124")
refuse_characters(build "${CMAKE_BINARY_DIR}" "10;34;35;59;60;62;91;93")
