// SPDX-License-Identifier: MIT
#include "emulation.hpp"

#include <fstream>
#include <iterator>

namespace harness {

const std::vector<std::string> emulator = {
#include "emulator.inc"
};

std::vector<std::string> command_for(const std::string& path,
                                     const std::vector<std::string>& arguments) {
    std::vector<std::string> words = emulator;
    words.push_back(path);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

std::optional<std::string> why_runs_cannot_be_judged(bool closes_descriptor) {
    // The harness gives no program LD_PRELOAD, but cannot leave out this
    // file, which every loader reads. It is read once, not for every run.
    static const bool preloads = [] {
        std::ifstream preload("/etc/ld.so.preload");
        const std::string listed{std::istreambuf_iterator<char>(preload), {}};
        return listed.find_first_not_of(" \t\n") != std::string::npos;
    }();
    if (!preloads) {
        return std::nullopt;
    }
    if (!emulator.empty()) {
        return "/etc/ld.so.preload lists a library, which the emulated program's loader reads "
               "too, cannot load, and says so on standard error";
    }
    if (closes_descriptor) {
        return "/etc/ld.so.preload loads libraries into every program, and one that opens a "
               "file as it starts would be given the closed descriptor";
    }
    return std::nullopt;
}

} // namespace harness
