# SPDX-License-Identifier: MIT
# An amd64 kernel may run i386 programs itself; where it does not, they run
# under qemu-user. Either way they use the multiarch libraries: under
# qemu-i386-static 7.2 with the loader of the cross compiler's
# libc6-i386-cross (2.36-8cross1), the child of each fork tried spun until
# it was killed, 15 minutes on, and the harness forks to start a program.
set(cross_triplet i686-linux-gnu)
set(cross_processor i686)
set(cross_qemu qemu-i386-static)
set(cross_may_run_natively TRUE)
set(cross_ld_prefix /)
set(cross_libraries "libc6:i386 libstdc++6:i386")
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
