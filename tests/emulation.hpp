// SPDX-License-Identifier: MIT
// What a cross build's emulator, and what the system loads into every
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
// cannot, because of /etc/ld.so.preload: any run, where the program's
// loader complains of the file on standard error, as an emulated one does
// of a host library; or a native one with a standard descriptor closed,
// which it might not find closed when a library is preloaded.
std::optional<std::string> why_runs_cannot_be_judged(const std::string& path,
                                                     bool closes_descriptor);

} // namespace harness
