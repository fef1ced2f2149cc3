// SPDX-License-Identifier: MIT
// What a cross build's emulator, and what the loader loads into every
// program, mean for a run.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace harness {

// The emulator that a cross build runs its programs with, one word each,
// or nothing.
extern const std::vector<std::string> emulator;

// The words that run the program at path: the emulator's, path, then the
// program's arguments.
std::vector<std::string> command_for(const std::string& path,
                                     const std::vector<std::string>& arguments);

// Why a run of the program at path cannot be judged on this system, if it
// cannot: any run, where the program's loader complains of
// /etc/ld.so.preload on standard error, as an emulated one does of a host
// library; or a run with standard input or output closed, where the file
// holds a word, or the programs are given a variable of the loader's.
std::optional<std::string> why_runs_cannot_be_judged(const std::string& path,
                                                     bool closes_descriptor);

// Why a command that wrote err to standard error cannot be judged, if a
// line of err names /etc/ld.so.preload, as a loader's complaint of a library
// that the file names and it cannot load does: that line, quoted.
std::optional<std::string> loader_complaint(const std::string& err);

} // namespace harness
