// SPDX-License-Identifier: MIT
#include "emulation.hpp"

#include <array>
#include <fstream>
#include <iterator>

namespace harness {

const std::vector<std::string> emulator = {
#include "emulator.inc"
};

namespace {

// The ELF class, byte order and machine of the file at path, as its header
// gives them; nothing for a file that is not ELF or cannot be read.
std::optional<std::array<char, 4>> elf_machine(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::array<char, 20> header{};
    if (!file.read(header.data(), header.size()) || header[0] != '\x7f' || header[1] != 'E' ||
        header[2] != 'L' || header[3] != 'F') {
        return std::nullopt;
    }
    return std::array<char, 4>{header[4], header[5], header[18], header[19]};
}

} // namespace

std::vector<std::string> command_for(const std::string& path,
                                     const std::vector<std::string>& arguments) {
    std::vector<std::string> words = emulator;
    words.push_back(path);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

std::optional<std::string> why_closed_descriptor_cannot_be_kept(const std::string& path) {
    // A program of another machine, started without the cross build's
    // emulator, runs through a binfmt_misc entry, whose flags may hand the
    // interpreter the program's own file as the lowest free descriptor.
    const auto program = elf_machine(path.c_str());
    const auto harness = elf_machine("/proc/self/exe");
    if (emulator.empty() && program && harness && program != harness) {
        return path + " is built for another machine than the tests, so the kernel runs it "
                      "through binfmt_misc, which may hand its interpreter the program's "
                      "own file as the closed descriptor";
    }
    // The harness leaves LD_PRELOAD out of such runs, but not this file.
    std::ifstream preload("/etc/ld.so.preload");
    const std::string listed{std::istreambuf_iterator<char>(preload), {}};
    if (listed.find_first_not_of(" \t\n") != std::string::npos) {
        return "/etc/ld.so.preload loads libraries into every program, and one that opens a "
               "file as it starts would be given the closed descriptor";
    }
    return std::nullopt;
}

} // namespace harness
