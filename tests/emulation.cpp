// SPDX-License-Identifier: MIT
#include "emulation.hpp"

#include "harness.hpp"
#include "paths.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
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

// Why a run with standard input or output closed cannot be judged, if a
// program started without them finds one open: the loader, or a library
// that it loads into every program, opened a file as the program started
// or first read, which took the lowest free number. Asked of the probe,
// which is started as the programs are, through the emulator if there is
// one, exits with the number of the two that it finds open, and names
// each on standard error.
std::optional<std::string> descriptor_taken() {
    const standard_input input = closed_input{};
    run_options options;
    options.out = standard_output::closed;
    const run_result probed = run_native(command_for(paths::descriptor_probe, {}), input, options);
    // Its loader's complaint is a reason to skip, as the programs' is.
    if (std::optional<std::string> complaint = loader_complaint(probed.err)) {
        return "the descriptor probe: " + *complaint;
    }
    if (probed.status.signal != 0 || probed.status.code < 0 || probed.status.code > 2 ||
        (probed.status.code == 0 && !probed.err.empty())) {
        throw std::runtime_error(paths::descriptor_probe + " " +
                                 testing::PrintToString(probed.status) + ", writing " +
                                 printed(probed.err) + " to standard error");
    }
    if (probed.status.code == 0) {
        return std::nullopt;
    }
    // One line for each, such as "/etc/hostname open as standard input".
    std::string found = probed.err.substr(0, probed.err.find_last_not_of('\n') + 1);
    for (std::size_t line = found.find('\n'); line != std::string::npos;
         line = found.find('\n', line)) {
        found.replace(line, 1, ", ");
    }
    return "a program started without standard input and output finds " + found +
           ", which the loader or a library that it loads into every program opened as the "
           "program started or first read (one that " +
           preload_file + " names, say)";
}

} // namespace

std::optional<std::string> loader_complaint(const std::string& err) {
    const std::size_t named = err.find(preload_file);
    if (named == std::string::npos) {
        return std::nullopt;
    }
    // With no line before it, npos + 1 is 0.
    const std::size_t start = err.rfind('\n', named) + 1;
    return std::string(preload_file) +
           " names a library that the loader cannot load, and it says so on standard error (\"" +
           err.substr(start, err.find('\n', named) - start) + "\")";
}

std::optional<std::string> why_runs_cannot_be_judged(const std::string& path,
                                                     bool closes_descriptor) {
    // The harness gives no program LD_PRELOAD, but cannot leave out this
    // file, which every loader reads by rules of its own; so what the
    // loader says of it is judged, once, on the first program run, the two
    // programs being built alike.
    static const bool listed = access(preload_file, F_OK) == 0;
    if (listed) {
        static const std::optional<std::string> complaint =
            loader_complaint(run_native(command_for(path, {}), "").err);
        if (complaint) {
            return complaint;
        }
    }
    if (closes_descriptor) {
        static const std::optional<std::string> taken = descriptor_taken();
        return taken;
    }
    return std::nullopt;
}

} // namespace harness
