// SPDX-License-Identifier: MIT
#include "emulation.hpp"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace harness {

const std::vector<std::string> emulator = {
#include "emulator.inc"
};

namespace {

// The bytes of a magic or a mask, which binfmt_misc shows as hex digits in
// pairs; nothing for text that is not such digits.
std::optional<std::string> hex_bytes(const std::string& hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned byte = 0;
        const char* const end = hex.data() + i + 2;
        if (std::from_chars(hex.data() + i, end, byte, 16).ptr != end) {
            return std::nullopt;
        }
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

// What an entry of /proc/sys/fs/binfmt_misc says.
struct binfmt_entry {
    bool enabled = false;
    bool opens = false; // flag O, or C which implies it
    std::size_t offset = 0;
    std::optional<std::string> magic;
    std::optional<std::string> mask;
};

binfmt_entry read_entry(const std::filesystem::path& file) {
    binfmt_entry entry;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t blank = std::min(line.find(' '), line.size());
        const std::string word = line.substr(0, blank);
        const std::string value = line.substr(std::min(blank + 1, line.size()));
        if (word == "enabled") {
            entry.enabled = true;
        } else if (word == "flags:") {
            entry.opens = value.find_first_of("OC") != std::string::npos;
        } else if (word == "offset") {
            const char* const end = value.data() + value.size();
            if (std::from_chars(value.data(), end, entry.offset).ptr != end) {
                entry.magic.reset(); // an entry not understood is one that matches nothing
                return entry;
            }
        } else if (word == "magic") {
            entry.magic = hex_bytes(value);
        } else if (word == "mask") {
            entry.mask = hex_bytes(value);
        }
    }
    return entry;
}

bool matches(const binfmt_entry& entry, const std::string& head) {
    if (!entry.magic || entry.magic->empty() || entry.offset > head.size() ||
        entry.magic->size() > head.size() - entry.offset) {
        return false;
    }
    const std::string& magic = *entry.magic;
    const std::string mask = entry.mask.value_or("");
    for (std::size_t i = 0; i < magic.size(); ++i) {
        const auto bits = static_cast<unsigned char>(i < mask.size() ? mask[i] : '\xff');
        if (((static_cast<unsigned char>(head[entry.offset + i]) ^
              static_cast<unsigned char>(magic[i])) &
             bits) != 0) {
            return false;
        }
    }
    return true;
}

// A foreign program that the kernel hands to an interpreter through an
// enabled binfmt_misc entry with flag O gets its own file as the lowest free
// descriptor: with standard input closed, that is descriptor 0, and the
// program reads itself. Names the entry, if there is one.
std::optional<std::string> opens_the_program_on_stdin(const std::string& path) {
    std::error_code error;
    std::filesystem::directory_iterator entries("/proc/sys/fs/binfmt_misc", error);
    if (error) {
        return std::nullopt;
    }
    std::ifstream program(path, std::ios::binary);
    std::string head(256, '\0');
    program.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(program.gcount()));
    for (const std::filesystem::directory_entry& file : entries) {
        const binfmt_entry entry = read_entry(file.path());
        if (entry.enabled && entry.opens && matches(entry, head)) {
            return file.path().string();
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string> command_for(const std::string& path,
                                     const std::vector<std::string>& arguments) {
    std::vector<std::string> words = emulator;
    words.push_back(path);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

std::optional<std::string> why_closed_input_cannot_be_run(const std::string& path) {
    // Started through the emulator, the program never passes through binfmt_misc.
    if (!emulator.empty()) {
        return std::nullopt;
    }
    const std::optional<std::string> entry = opens_the_program_on_stdin(path);
    if (!entry) {
        return std::nullopt;
    }
    return "the kernel runs the program through " + *entry +
           ", whose flags hand the interpreter the program's own file as the lowest free "
           "descriptor: with standard input closed, the program would read itself";
}

} // namespace harness
