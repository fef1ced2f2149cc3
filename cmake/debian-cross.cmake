# SPDX-License-Identifier: MIT
# What the toolchain files beside this one share: Debian's cross compiler for
# cross_triplet, its multiarch libraries (libgtest-dev:<arch> among them),
# and, where cross_qemu is set, qemu-user to run what it builds, so that the
# suite needs no binfmt_misc.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${cross_processor})
set(CMAKE_LIBRARY_ARCHITECTURE ${cross_triplet})

find_program(cross_cxx NAMES ${cross_triplet}-g++)
if(NOT cross_cxx)
  message(FATAL_ERROR "${cross_triplet}-g++ not found: install the Debian package g++-${cross_triplet}")
endif()
set(CMAKE_CXX_COMPILER ${cross_cxx})

if(cross_qemu)
  find_program(cross_emulator NAMES ${cross_qemu})
  if(NOT cross_emulator)
    message(FATAL_ERROR "${cross_qemu} not found: install the Debian package qemu-user-static")
  endif()
  # -L: the target's loader and libraries, where the cross compiler has them.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${cross_emulator} -L /usr/${cross_triplet})
endif()
