# SPDX-License-Identifier: MIT
# Hardening as the OpenSSF Compiler Options Hardening Guide for C and C++
# recommends, at the level Fedora and Ubuntu build with. A flag is added only
# where the compiler or linker takes it, and only where the builder's own
# flags (CXXFLAGS, LDFLAGS) do not match its pattern below: theirs then win.
# A spelling that no pattern matches, such as -Xlinker -z -Xlinker lazy,
# gets ours after it, which wins (tried). CMake's -fPIE and -pie come after
# their -fno-pie or -no-pie, but an LDFLAGS=-static still makes static
# programs, not PIE (both tried). The flags go on the interface target
# hardening, for what links it; the linker's alone also on link_hardening,
# which the tests link.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)
set(hardening_not_taken "")
add_library(hardening INTERFACE)
add_library(link_hardening INTERFACE)
target_link_libraries(hardening INTERFACE link_hardening)

function(harden kind flag decided_by)
  set(CMAKE_REQUIRED_QUIET ON) # one line below names the flags not taken
  string(MAKE_C_IDENTIFIER "harden${flag}" accepted)
  if(kind STREQUAL "compile")
    if(CMAKE_CXX_FLAGS MATCHES "${decided_by}")
      return()
    endif()
    check_cxx_compiler_flag(${flag} ${accepted})
    if(${accepted})
      target_compile_options(hardening INTERFACE ${flag})
    endif()
  else()
    if(CMAKE_EXE_LINKER_FLAGS MATCHES "${decided_by}")
      return()
    endif()
    check_linker_flag(CXX ${flag} ${accepted})
    if(${accepted})
      target_link_options(link_hardening INTERFACE ${flag})
    endif()
  endif()
  if(NOT ${accepted})
    set(hardening_not_taken ${hardening_not_taken} ${flag} PARENT_SCOPE)
  endif()
endfunction()

# Fortification needs the optimiser, so Debug builds go without it; -U
# first, in case the compiler already sets another level.
if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
  target_compile_options(hardening INTERFACE
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
endif()
harden(compile -D_GLIBCXX_ASSERTIONS "_GLIBCXX_ASSERTIONS")
harden(compile -fstack-protector-strong "-f(no-)?stack-protector")
harden(compile -fstack-clash-protection "-f(no-)?stack-clash-protection")
harden(compile -fstrict-flex-arrays=3 "-f(no-)?strict-flex-arrays")
# Control-flow protection is per architecture. Debian 12's glibc start files
# carry no CET note, so there the linked programs are not marked for IBT or
# SHSTK although their own code is compiled for them.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86)$")
  harden(compile -fcf-protection=full "-f(no-)?cf-protection")
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  harden(compile -mbranch-protection=standard "-mbranch-protection")
endif()
harden(link -Wl,-z,noexecstack "execstack")
harden(link -Wl,-z,relro "relro")
harden(link -Wl,-z,now "-z,?(now|lazy)")
harden(link -Wl,--as-needed "as-needed")
harden(link -Wl,--no-copy-dt-needed-entries "copy-dt-needed-entries")
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported()

# Said in one sentence, since g++ 12 lacks -fstrict-flex-arrays=3 and each
# configure with it shows this; not where PROGRAMS_DIR builds no program.
list(LENGTH hardening_not_taken not_taken_count)
if(not_taken_count GREATER 0 AND "${PROGRAMS_DIR}" STREQUAL "")
  list(JOIN hardening_not_taken ", " not_taken)
  if(not_taken_count EQUAL 1)
    set(not_taken_what "this hardening flag, so the programs are built without it")
  else()
    set(not_taken_what "these hardening flags, so the programs are built without them")
  endif()
  message(STATUS "The compiler (${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}) does not "
    "take ${not_taken_what}: ${not_taken}")
endif()
