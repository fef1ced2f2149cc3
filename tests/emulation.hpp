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

// Why a run of a program cannot be judged on this system, if it cannot: an
// emulated one at all, or one with a standard descriptor closed, which it
// might not find closed.
std::optional<std::string> why_runs_cannot_be_judged(bool closes_descriptor);

} // namespace harness
