# SPDX-License-Identifier: MIT
set(cross_triplet s390x-linux-gnu)
set(cross_processor s390x)
set(cross_qemu qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
