// SPDX-License-Identifier: MIT
// What the tests call: run a built program on a given standard input, and
// expect what it writes and how it exits.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Where a program's standard input comes from.
struct standard_input {
    enum class kind {
        bytes,           // text is the whole input, as a file
        path,            // text names a file to open, such as a directory
        closed,          // no standard input at all
        hung_up_terminal // text, which must end in a line end, is typed on a
                         // terminal that hangs up once the program waits for more
    };
    kind from;
    std::string text;

    standard_input(std::string bytes) : from(kind::bytes), text(std::move(bytes)) {}
    standard_input(const char* bytes) : standard_input(std::string(bytes)) {}
    standard_input(kind source, std::string what) : from(source), text(std::move(what)) {}
};

struct run_limits {
    const char* stdout_path = nullptr; // standard output to this file, out left empty
    unsigned cpu_seconds = 0;          // processor time allowed, 0 for no limit
};

struct run_result {
    int status = -1; // exit status, or 128 plus the signal that ended the program
    std::string out;
    std::string err;
    long peak_kib = 0; // peak resident memory
    // Why the run could not be judged on this system, or empty.
    std::string skipped;
};

// Runs the program at path, through the emulator of a cross build if there
// is one, and collects what it writes. A program that runs for more than
// 30 s, or for longer than limits.cpu_seconds of processor time, is killed
// and the test ends with a failure that says what the harness was waiting
// for, so that a hang shows in seconds rather than at the test harness's
// timeout. When the system does not show whether the program waits on its
// terminal, a program that has not answered within 2 s is killed and
// skipped says why.
run_result run_program(const std::string& path, const standard_input& input,
                       const run_limits& limits = {});

// Expects the program to print exactly out on input, nothing on standard
// error, and to exit 0. A failure shows the input; a run that cannot be
// judged skips the test with its reason.
void expect_output(const std::string& path, const standard_input& input, const std::string& out,
                   const run_limits& limits = {});

struct expected_run {
    std::string name;     // shown with a failure, if not empty
    standard_input input; // bytes, a path or closed; never a terminal
    std::string out;
};

// The same for each of runs, several at a time, since they are independent
// and a program started under an emulator takes a while to start. Once ten
// have failed, the rest are not started, and a failure says how many.
void expect_outputs(const std::string& path, const std::vector<expected_run>& runs,
                    const run_limits& limits = {});

// Expects the program, with standard output on /dev/full, to exit with status
// and to write nothing on standard error.
void expect_status_on_full_disk(const std::string& path, const std::string& input, int status);

// Expects the program to exit 1 and to write nothing at all when its input
// cannot be read: standard input a directory, and standard input closed.
void expect_read_failures(const std::string& path);

// Expects the same when the program's terminal hangs up while it waits for
// more than was typed.
void expect_hang_up_failure(const std::string& path, const std::string& typed);
