# SPDX-License-Identifier: MIT
# Run natively, by an amd64 kernel with 32-bit support; the programs then
# need libstdc++6:i386 from the multiarch archive.
set(cross_triplet i686-linux-gnu)
set(cross_processor i686)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
