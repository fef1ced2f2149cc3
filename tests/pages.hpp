// SPDX-License-Identifier: MIT
// Reading README.md and the man pages.
#pragma once

#include <string>
#include <vector>

namespace pages {

// The lines of file, without their line ends. Throws where it cannot be
// read.
std::vector<std::string> lines_of(const std::string& file);

} // namespace pages
