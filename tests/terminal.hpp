// SPDX-License-Identifier: MIT
// A program's terminal: the text typed on it, and its hang-up once the
// program waits for more.
#pragma once

#include "process.hpp"

#include <string>

namespace harness {

// Opens a terminal with typed, which must end in a line end, waiting to be
// read; gives the program's side, and sets terminal to the other side.
int open_terminal(const std::string& typed, int& terminal);

// Hangs up the terminal once the program waits for more than was typed.
// Says what it waited for, for a guard that fires, or why the run cannot be
// judged.
void hang_up_when_waiting(const started& s, std::string& waiting_for, std::string& skipped);

} // namespace harness
