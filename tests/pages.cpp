// SPDX-License-Identifier: MIT
// What README.md and the man pages say, read line by line.
#include "pages.hpp"

#include <fstream>
#include <stdexcept>

namespace pages {

std::vector<std::string> lines_of(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        throw std::runtime_error("cannot read " + file);
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace pages
