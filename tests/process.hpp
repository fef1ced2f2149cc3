// SPDX-License-Identifier: MIT
// Starting a program on the files it is given, waiting for it, and
// collecting what it wrote.
#pragma once

#include "harness.hpp"
#include "owners.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace harness {

// How long a program may run before it is killed as a hang.
constexpr std::chrono::seconds time_limit{30};

descriptor open_or_fail(const std::string& path, int flags);
void write_all(const descriptor& fd, std::string_view text);

// Polls done until it holds, at most until deadline; says whether it held.
template <typename condition> bool poll_until(condition done, clock::time_point deadline) {
    constexpr std::chrono::milliseconds interval{1};
    while (!done()) {
        if (clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(interval);
    }
    return true;
}

// The input as a failure shows it.
std::string describe(const standard_input& input);

// A program started, and the harness's side of its files.
struct started {
    descriptor in;       // its standard input; none when closed
    descriptor terminal; // the other side of its terminal, for typed input
    descriptor out;      // its standard output, when collected
    descriptor err;
    clock::time_point deadline; // when it is killed as a hang
    child process;              // last, so that it is killed before its files close
};

started launch(const std::vector<std::string>& argv, const standard_input& input,
               const run_options& options);

// What the harness waited for before it waited for the end, for the
// message of a run that does not end; or why the run cannot be judged.
struct waited {
    std::string for_what = "the program to exit";
    std::optional<std::string> skipped;
};

// Waits for the program until its deadline, and collects what it wrote and
// how it ended; path and input are named in a failure.
run_result finish(started& s, const std::string& path, const standard_input& input,
                  const run_options& options, const waited& before = {});

} // namespace harness
