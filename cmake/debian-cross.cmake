# SPDX-License-Identifier: MIT
# What the toolchain files beside this one share: Debian's cross compiler for
# cross_triplet, its multiarch libraries (libgtest-dev:<arch> among them),
# and qemu-user (cross_qemu) to run the tests with, so that the suite needs
# no binfmt_misc.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${cross_processor})
set(CMAKE_LIBRARY_ARCHITECTURE ${cross_triplet})

find_program(cross_cxx NAMES ${cross_triplet}-g++)
if(NOT cross_cxx)
  message(FATAL_ERROR "${cross_triplet}-g++ not found: install the Debian package g++-${cross_triplet}")
endif()
set(CMAKE_CXX_COMPILER ${cross_cxx})

# try_compile reads this file too, and runs nothing; nor does a build
# without tests.
get_property(in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(in_try_compile OR (DEFINED BUILD_TESTING AND NOT BUILD_TESTING AND "${PROGRAMS_DIR}" STREQUAL ""))
  return()
endif()

# Where the host may run the target's programs (cross_may_run_natively),
# the tests run natively if a program built for the target does, else under
# qemu-user if it runs there; if it runs neither way, configure stops,
# naming the packages of cross_libraries. The choice is made once and kept
# in the cache, unless the builder sets it, since this file is read at each
# configure, twice at the first.
set(under_qemu ON)
if(cross_may_run_natively AND DEFINED CACHE{RUN_UNDER_QEMU})
  set(under_qemu ${RUN_UNDER_QEMU})
  set(why "RUN_UNDER_QEMU is ${RUN_UNDER_QEMU} in the cache")
elseif(cross_may_run_natively)
  set(dir ${CMAKE_BINARY_DIR}/CMakeFiles)
  file(WRITE ${dir}/native_probe.cpp "#include <iostream>\nint main() { std::cout << '\\n'; }\n")
  execute_process(COMMAND ${cross_cxx} -o native_probe native_probe.cpp WORKING_DIRECTORY ${dir}
    RESULT_VARIABLE failed ERROR_VARIABLE said)
  if(failed)
    message(FATAL_ERROR "${cross_cxx} could not build ${dir}/native_probe.cpp: ${said}")
  endif()
  # Run by sh, which says "Exec format error" where the kernel refuses it;
  # execute_process had /bin/sh read a refused program (s390x, tried) as a
  # script.
  execute_process(COMMAND sh -c "exec ./native_probe" WORKING_DIRECTORY ${dir}
    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE said)
  if(failed)
    string(STRIP "(${failed}) ${said}" said)
    set(why "a program built for ${cross_triplet} did not run here ${said}")
  else()
    set(why "a program built for ${cross_triplet} ran here")
    set(under_qemu OFF)
  endif()
endif()
get_property(told GLOBAL PROPERTY cross_told)
if(cross_may_run_natively AND NOT told)
  set_property(GLOBAL PROPERTY cross_told TRUE)
  set(how natively)
  if(under_qemu)
    set(how "under ${cross_qemu}")
  endif()
  message(STATUS "Tests run ${how}: ${why}")
endif()

if(under_qemu)
  find_program(cross_emulator NAMES ${cross_qemu})
  if(NOT cross_emulator)
    message(FATAL_ERROR "${cross_qemu} not found: install the Debian package qemu-user-static")
  endif()
  # -L: the target's loader and libraries, the cross compiler's unless
  # cross_ld_prefix names others.
  if(NOT DEFINED cross_ld_prefix)
    set(cross_ld_prefix /usr/${cross_triplet})
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${cross_emulator} -L ${cross_ld_prefix})
endif()

if(cross_may_run_natively AND NOT DEFINED CACHE{RUN_UNDER_QEMU})
  if(under_qemu)
    execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ./native_probe WORKING_DIRECTORY ${dir}
      RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE said)
    if(failed)
      string(STRIP "${said}" said)
      message(FATAL_ERROR "${dir}/native_probe did not run under ${cross_qemu} either "
        "(${failed}): ${said}; it needs the Debian packages ${cross_libraries}")
    endif()
  endif()
  set(RUN_UNDER_QEMU ${under_qemu} CACHE BOOL "Run the tests under ${cross_qemu}, not natively")
endif()
