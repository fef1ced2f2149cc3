// SPDX-License-Identifier: MIT
// Starting a program on the files it is given, feeding a held pipe,
// waiting for it, and collecting what it wrote.
#pragma once

#include "harness.hpp"
#include "owners.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace harness {

descriptor open_or_fail(const std::string& path, int flags);
void write_all(const descriptor& fd, std::string_view text);

// A program started, and the harness's side of its files. Every member but
// the deadline, which has no default, has an initializer, so that launch
// may name only the deadline.
struct started {
    descriptor in{};     // a held pipe's reader, which tells what is left unread
    descriptor writer{}; // the writing end of a held pipe
    descriptor out{};    // its standard output, when collected
    descriptor err{};
    deadline limit;                 // when it is killed as a hang
    bool last_byte_written = false; // a held pipe's last byte, after its text
    std::string fed{}; // what was then written and sent to a held pipe, as a failure shows it
    child process{};   // last, so that it is killed before its files close
};

// Starts the program. A start that the limit on processes refuses, a fork
// or under qemu a thread, throws std::system_error with EAGAIN, here or in
// finish.
started launch(const std::vector<std::string>& argv, const standard_input& input,
               const run_options& options);

// Waits for the program until its deadline, and collects what it wrote and
// how it ended; path and input are named in a failure, with what the
// harness waited for.
run_result finish(started& s, const std::string& path, const standard_input& input,
                  const run_options& options, const std::string& waited_for);

} // namespace harness
