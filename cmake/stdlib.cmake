# SPDX-License-Identifier: MIT
# The C++ library that the programs are built with, as -stdlib names it
# (libc++ for clang++'s); empty for the compiler's own. The tests keep the
# compiler's, which GoogleTest is built for: they run the programs as
# processes.
set(PROGRAMS_STDLIB "" CACHE STRING "C++ library of the programs (-stdlib), empty for the default")
if(PROGRAMS_STDLIB)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -stdlib=${PROGRAMS_STDLIB})
  set(CMAKE_REQUIRED_LINK_OPTIONS -stdlib=${PROGRAMS_STDLIB})
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("#include <iostream>\nint main() { std::cout << 1; }" stdlib_works)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  unset(CMAKE_REQUIRED_QUIET)
  if(NOT stdlib_works)
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} cannot build with -stdlib=${PROGRAMS_STDLIB}; for "
      "libc++, install the Debian packages libc++-dev and libc++abi-dev")
  endif()
  target_compile_options(program_options INTERFACE -stdlib=${PROGRAMS_STDLIB})
  target_link_options(program_options INTERFACE -stdlib=${PROGRAMS_STDLIB})
endif()
