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

// Why a program cannot be started with a standard descriptor closed and be
// sure to find it closed, if it cannot.
std::optional<std::string> why_closed_descriptor_cannot_be_kept();

} // namespace harness
