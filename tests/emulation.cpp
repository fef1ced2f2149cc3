// SPDX-License-Identifier: MIT
#include "emulation.hpp"

#include "harness.hpp"

#include <sstream>
#include <unistd.h>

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

namespace {

constexpr const char* preload_file = "/etc/ld.so.preload";

// What the emulated loader says of the file as it starts the program, if
// it says anything: it cannot load a library that the host's file names,
// and says so on the program's standard error. Its rules for reading the
// file are its own, so it is asked rather than copied.
std::optional<std::string> emulated_loader_complaint(const std::string& path) {
    const run_result started = run_native(command_for(path, {}), "");
    if (started.err.find(preload_file) == std::string::npos) {
        return std::nullopt;
    }
    return started.err.substr(0, started.err.find('\n'));
}

// Whether the native loader preloads a library into the program. ldd has
// the loader list what it would load, in order: the vDSO, named without a
// folder, then what is preloaded, then the libraries found by name, each
// shown with " => ". A library preloaded by its path comes before those.
bool natively_preloaded(const std::string& path) {
    const run_result listed = run_native({"ldd", path}, "");
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" => ") != std::string::npos) {
            return false;
        }
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (name.find('/') != std::string::npos) {
            return true;
        }
    }
    return false; // a static program, which reads no such file
}

} // namespace

std::optional<std::string> why_runs_cannot_be_judged(const std::string& path,
                                                     bool closes_descriptor) {
    // The harness gives no program LD_PRELOAD, but cannot leave out this
    // file, which every loader reads. Where it is, what the loader makes of
    // it is judged once, on the first program run: both are built alike.
    static const bool present = access(preload_file, F_OK) == 0;
    if (!present) {
        return std::nullopt;
    }
    if (!emulator.empty()) {
        static const std::optional<std::string> complaint = emulated_loader_complaint(path);
        if (complaint) {
            return std::string(preload_file) +
                   " names a library that the emulated program's loader cannot load, and it says "
                   "so on standard error (\"" +
                   *complaint + "\")";
        }
        return std::nullopt;
    }
    if (closes_descriptor) {
        static const bool preloaded = natively_preloaded(path);
        if (preloaded) {
            return std::string(preload_file) +
                   " loads a library into every program, and one that opens a file as it starts "
                   "would be given the closed descriptor";
        }
    }
    return std::nullopt;
}

} // namespace harness
