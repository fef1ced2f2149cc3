// SPDX-License-Identifier: MIT
// What a cross build's emulator, or the kernel's binfmt_misc, means for a
// run.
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

// Why the program at path cannot be run with standard input closed on this
// system, if it cannot.
std::optional<std::string> why_closed_input_cannot_be_run(const std::string& path);

} // namespace harness
