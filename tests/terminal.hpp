// SPDX-License-Identifier: MIT
// A program's terminal: the text typed on it, and what comes once the
// program waits for more: a signal, more text, or the hang-up.
#pragma once

#include "owners.hpp"
#include "process.hpp"

#include <string>

namespace harness {

struct terminal_sides {
    descriptor program; // the terminal itself, for the program's standard input
    descriptor typist;  // the other side, where text is typed and the line hangs up
};

// Opens a terminal with typed, which must end in a line end, waiting to be
// read.
terminal_sides open_terminal(const std::string& typed);

// Once the program waits for more than typed.text, sends it typed.signal
// and types typed.rest, or hangs the terminal up. Says what it waited for,
// for a run that does not end, or why the run cannot be judged.
waited type_when_waiting(started& s, const typed_on_terminal& typed);

} // namespace harness
