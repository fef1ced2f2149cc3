// SPDX-License-Identifier: MIT
#include "emulation.hpp"

#include "harness.hpp"

#include <fstream>
#include <iterator>
#include <string_view>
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

constexpr const char* preload_file = "/etc/ld.so.preload";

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
    // file, which the loader reads. The loader splits it at spaces, tabs,
    // newlines and colons; its comments count here too, since glibc 2.36's
    // loader can load a library named in a comment after the first (tried).
    // What the loader says of the file is judged once, on the first program
    // run, the two programs being built alike.
    static const std::string listed = [] {
        std::ifstream file(preload_file);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }();
    const bool preloads = listed.find_first_not_of(" \t\n:") != std::string::npos;
    if (preloads) {
        static const std::optional<std::string> complaint =
            loader_complaint(run_native(command_for(path, {}), "").err);
        if (complaint) {
            return complaint;
        }
    }
    // The loader's variables that the programs are given, all of the
    // harness's but LD_PRELOAD: LD_AUDIT loads a library, LD_DEBUG_OUTPUT
    // opens a file.
    static const std::string variables = [] {
        std::string found;
        for (char* const* entry = environ; *entry != nullptr; ++entry) {
            const std::string_view word(*entry);
            if (word.starts_with("LD_") && !word.starts_with("LD_PRELOAD=")) {
                found.append(found.empty() ? "" : " ").append(word);
            }
        }
        return found;
    }();
    // A file that the loader, or a library that it loads, opens as the
    // program starts or at any call it makes takes the lowest free number,
    // a closed descriptor's, and the program then reads or writes it.
    if (!closes_descriptor || (!preloads && variables.empty())) {
        return std::nullopt;
    }
    std::string told = preloads ? std::string(preload_file) + " holds " + printed(listed) : "";
    if (!variables.empty()) {
        told.append(told.empty() ? "" : " and ")
            .append("the programs are given ")
            .append(variables);
    }
    return told + ": the loader may then open a file in a program, which would take the "
                  "number of a closed standard input or output";
}

} // namespace harness
