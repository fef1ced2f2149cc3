# SPDX-License-Identifier: MIT
# An amd64 kernel may run i386 programs itself, which then need
# libstdc++6:i386 from the multiarch archive; where it does not, they run
# under qemu-user.
set(cross_triplet i686-linux-gnu)
set(cross_processor i686)
set(cross_qemu qemu-i386-static)
set(cross_may_run_natively TRUE)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
