# SPDX-License-Identifier: MIT
set(cross_triplet arm-linux-gnueabihf)
set(cross_processor armv7l)
set(cross_qemu qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
