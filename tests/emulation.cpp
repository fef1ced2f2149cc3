// SPDX-License-Identifier: MIT
#include "emulation.hpp"

#include <algorithm>
#include <dirent.h>
#include <fstream>

namespace harness {

const std::vector<std::string> emulator = {
#include "emulator.inc"
};

namespace {

// The bytes of a magic or a mask, which binfmt_misc shows as hex digits in
// pairs.
std::string hex_bytes(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// A foreign program that the kernel hands to an interpreter through an
// enabled binfmt_misc entry with flag O (or C, which implies it) gets its own
// file as the lowest free descriptor: with standard input closed, that is
// descriptor 0, and the program reads itself. Names the entry, or empty.
std::string opens_the_program_on_stdin(const std::string& path) {
    const std::string dir = "/proc/sys/fs/binfmt_misc/";
    DIR* entries = opendir(dir.c_str());
    if (entries == nullptr) {
        return "";
    }
    std::ifstream program(path, std::ios::binary);
    std::string head(256, '\0');
    program.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(program.gcount()));
    std::string found;
    while (const dirent* entry = readdir(entries)) {
        std::ifstream in(dir + entry->d_name);
        std::string line;
        bool enabled = false;
        bool opens = false;
        std::size_t offset = 0;
        std::string magic;
        std::string mask;
        while (std::getline(in, line)) {
            const std::size_t blank = std::min(line.find(' '), line.size());
            const std::string word = line.substr(0, blank);
            const std::string value = line.substr(std::min(blank + 1, line.size()));
            if (word == "enabled") {
                enabled = true;
            } else if (word == "flags:") {
                opens = value.find_first_of("OC") != std::string::npos;
            } else if (word == "offset") {
                offset = std::stoul(value);
            } else if (word == "magic") {
                magic = hex_bytes(value);
            } else if (word == "mask") {
                mask = hex_bytes(value);
            }
        }
        if (!enabled || !opens || magic.empty() || offset + magic.size() > head.size()) {
            continue;
        }
        bool matches = true;
        for (std::size_t i = 0; i < magic.size() && matches; ++i) {
            const auto bits = static_cast<unsigned char>(i < mask.size() ? mask[i] : '\xff');
            matches = ((static_cast<unsigned char>(head[offset + i]) ^
                        static_cast<unsigned char>(magic[i])) &
                       bits) == 0;
        }
        if (matches) {
            found = dir + entry->d_name;
            break;
        }
    }
    closedir(entries);
    return found;
}

} // namespace

std::string why_closed_input_cannot_be_run(const std::string& path) {
    // Started through the emulator, the program never passes through binfmt_misc.
    if (!emulator.empty()) {
        return "";
    }
    const std::string entry = opens_the_program_on_stdin(path);
    if (entry.empty()) {
        return "";
    }
    return "the kernel runs the program through " + entry +
           ", whose flags hand the interpreter the program's own file as the lowest free "
           "descriptor: with standard input closed, the program would read itself";
}

} // namespace harness
