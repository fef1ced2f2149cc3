// SPDX-License-Identifier: MIT
#include "emulation.hpp"

#include "harness.hpp"

#include <exception>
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

// What the program's loader says of the file as it starts the program, if
// it says anything: an emulated one cannot load a library that the host's
// file names, nor can a 32-bit one run natively load a 64-bit library, and
// each says so on the program's standard error. The loader's rules for
// reading the file are its own, so it is asked rather than copied.
std::optional<std::string> loader_complaint(const std::string& path) {
    const run_result started = run_native(command_for(path, {}), "");
    if (started.err.find(preload_file) == std::string::npos) {
        return std::nullopt;
    }
    return started.err.substr(0, started.err.find('\n'));
}

// Why the native loader keeps a run with a closed descriptor from being
// judged, if it does: it preloads a library into the program. ldd has the
// loader list what it would load, in order: the vDSO, named without a
// folder, then what is preloaded, then the libraries found by name, each
// shown with " => ". A library preloaded by its path comes before those.
std::optional<std::string> native_loader_preloads(const std::string& path) {
    run_result listed;
    try {
        listed = run_native({"ldd", path}, "");
    } catch (const std::exception& e) {
        return std::string("ldd, which tells what ") + preload_file +
               " loads, could not be run: " + e.what();
    }
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" => ") != std::string::npos) {
            return std::nullopt;
        }
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (name.find('/') != std::string::npos) {
            return std::string(preload_file) +
                   " loads a library into every program, and one that opens a file as it starts "
                   "would be given the closed descriptor";
        }
    }
    return std::nullopt; // a static program, which reads no such file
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
    static const std::optional<std::string> complaint = loader_complaint(path);
    if (complaint) {
        return std::string(preload_file) +
               " names a library that the program's loader cannot load, and it says so on "
               "standard error (\"" +
               *complaint + "\")";
    }
    // An emulated run is judged by its loader's complaint alone: ldd would
    // ask the host's loader, not the emulated one.
    if (emulator.empty() && closes_descriptor) {
        static const std::optional<std::string> preloads = native_loader_preloads(path);
        return preloads;
    }
    return std::nullopt;
}

} // namespace harness
