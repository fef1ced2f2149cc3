// SPDX-License-Identifier: MIT
// Starting a program on the files it is given, waiting for it, and
// collecting what it wrote.
#pragma once

#include "harness.hpp"

#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace harness {

// How long a program may run before it is killed as a hang.
constexpr unsigned time_limit_seconds = 30;
constexpr useconds_t poll_microseconds = 1000;

// Throws, with what and the error in errno.
[[noreturn]] void fail(const std::string& what);

int open_or_fail(const std::string& path, int flags);
void write_all(int fd, const std::string& text);

// Polls done until it holds, for at most limit; says whether it held.
template <typename condition> bool poll_until(condition done, useconds_t limit) {
    for (useconds_t waited = 0; !done(); waited += poll_microseconds) {
        if (waited >= limit) {
            return false;
        }
        usleep(poll_microseconds);
    }
    return true;
}

bool has_exited(pid_t pid);

// Waits for a child whose end the harness does not judge.
void reap(pid_t pid);

// The input as a failure shows it.
std::string describe(const standard_input& input);

// A program started, with the files it was given.
struct started {
    pid_t pid = -1;
    int in = -1;       // its standard input, or -1 when closed
    int terminal = -1; // the terminal's other side, for typed input
    int out = -1;
    int err = -1;
};

started launch(const std::string& path, const standard_input& input, const run_limits& limits);

// Kills a started program that will not be judged, and closes its files.
void abandon(const started& s);

// Waits for the program and collects what it wrote and how it ended.
run_result finish(const std::string& path, const started& s, const standard_input& input,
                  const run_limits& limits, const std::string& waiting_for = "the program to exit",
                  std::string skipped = {});

} // namespace harness
