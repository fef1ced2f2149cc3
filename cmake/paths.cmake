# SPDX-License-Identifier: MIT
# Included before project(), which itself fails on some of these. Configure
# stops, naming the path and the characters, where the source or build
# folder's path holds one that CMake 3.25, Ninja or CPack broke on there when
# tried: a [ or ] sends CPack's and GoogleTest's globs astray (an empty
# .deb); a " or ; breaks project() in the build folder, and cpack or the
# build in the source folder; a newline breaks Ninja, and so does a | in the
# source folder; a #, < or > in the build folder breaks add_custom_command().
# A build folder's path that is not UTF-8 (tried: the byte 0xff) makes
# cpack fail, and iconv tells; in the source folder's, the package was made.
# Not refused: a \, which CMake reads as a /.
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
find_program(ICONV iconv)
if(NOT ICONV)
  message(FATAL_ERROR "iconv not found, which configure checks the folders' paths with: "
    "install the Debian package libc-bin")
endif()
execute_process(COMMAND printf %s "${CMAKE_BINARY_DIR}" COMMAND ${ICONV} -f UTF-8 -t UTF-8
  OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE not_utf8)
if(not_utf8)
  message(FATAL_ERROR "The build folder's path is not UTF-8, which this build cannot handle "
    "there:\n${CMAKE_BINARY_DIR}\nChoose a folder whose path is.")
endif()
# A build in the source folder itself mixes its files with the sources, and
# the source archive would pack them.
file(REAL_PATH "${CMAKE_SOURCE_DIR}" real_source)
file(REAL_PATH "${CMAKE_BINARY_DIR}" real_build)
if(real_source STREQUAL real_build)
  message(FATAL_ERROR "The build folder is the source folder:\n${CMAKE_SOURCE_DIR}\n"
    "Remove the CMakeCache.txt and CMakeFiles that this run left there, and build in a "
    "folder of its own, such as: cmake -S . -B build")
endif()
