// SPDX-License-Identifier: MIT
#include "emulation.hpp"

#include "harness.hpp"
#include "paths.hpp"
#include "process.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <unistd.h>
#include <utility>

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

// Whether the file is there, looked at once.
bool preload_file_is_there() {
    static const bool there = access(preload_file, F_OK) == 0;
    return there;
}

// What a program started with standard input or output closed finds, asked
// of the probe, which is started as the programs are, through the emulator
// if there is one: the loader, or a library it loads into every program,
// may open a file as the program starts, which takes the lowest free
// number.
std::optional<std::string> descriptors_found_open(bool closes_input, bool closes_output) {
    const std::string& probe = paths::descriptor_probe;
    const standard_input input =
        closes_input ? standard_input(closed_input{}) : standard_input(std::string());
    run_options options;
    options.out = closes_output ? standard_output::closed : standard_output::collected;
    started s = launch(command_for(probe, {}), input, options);
    const run_result probed = finish(s, probe, input, options, "the probe to exit");
    // Its exit code has a bit for each descriptor it finds open.
    const int found_open = probed.status.code;
    if (probed.status.signal != 0 || found_open < 0 || found_open > 3 || !probed.err.empty()) {
        throw std::runtime_error(probe + " " + testing::PrintToString(probed.status) +
                                 ", writing " + testing::PrintToString(probed.err) +
                                 " to standard error; " + probed.given);
    }
    const bool input_taken = closes_input && (found_open & 1) != 0;
    const bool output_taken = closes_output && (found_open & 2) != 0;
    if (!input_taken && !output_taken) {
        return std::nullopt;
    }
    const char* const taken = !output_taken  ? "standard input"
                              : !input_taken ? "standard output"
                                             : "standard input and output";
    return std::string("a program started without ") + taken +
           " finds a file open there: what the loader loads into every program opened one as it "
           "started" +
           (preload_file_is_there()
                ? std::string(" (a library that ") + preload_file + " names, say)"
                : "");
}

} // namespace

std::optional<std::string> loader_complaint(const std::string& err) {
    const std::size_t named = err.find(preload_file);
    if (named == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t line_end = err.find('\n', named);
    const std::size_t line_start = err.rfind('\n', named);
    const std::size_t start = line_start == std::string::npos ? 0 : line_start + 1;
    return std::string(preload_file) +
           " names a library that the loader cannot load, and it says so on standard error (\"" +
           err.substr(start, line_end - start) + "\")";
}

std::optional<std::string> why_runs_cannot_be_judged(const std::string& path, bool closes_input,
                                                     bool closes_output) {
    // The harness gives no program LD_PRELOAD, but cannot leave out this
    // file, which every loader reads, by rules of its own: so what the
    // loader says of it is judged once, on the first program run, since
    // both are built alike.
    if (preload_file_is_there()) {
        static const std::optional<std::string> complaint =
            loader_complaint(run_native(command_for(path, {}), "").err);
        if (complaint) {
            return complaint;
        }
    }
    if (!closes_input && !closes_output) {
        return std::nullopt;
    }
    // Each way of starting closed is probed once.
    static std::map<std::pair<bool, bool>, std::optional<std::string>> found_open;
    const std::pair<bool, bool> closed(closes_input, closes_output);
    auto found = found_open.find(closed);
    if (found == found_open.end()) {
        found =
            found_open.emplace(closed, descriptors_found_open(closes_input, closes_output)).first;
    }
    return found->second;
}

} // namespace harness
