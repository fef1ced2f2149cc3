// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>

// Where a program's standard input comes from.
struct standard_input {
    enum class kind {
        bytes,           // text is the whole input, as a file
        path,            // text names a file to open, such as a directory
        closed,          // no standard input at all
        hung_up_terminal // text is typed on a terminal, which hangs up once the
                         // program waits for more
    };
    kind from;
    std::string text;

    standard_input(std::string bytes) : from(kind::bytes), text(std::move(bytes)) {}
    standard_input(const char* bytes) : standard_input(std::string(bytes)) {}
    standard_input(kind source, std::string what) : from(source), text(std::move(what)) {}
};

struct run_result {
    int status = -1; // exit status, or 128 plus the signal that ended the program
    std::string out;
    std::string err;
};

// Runs the program at path and collects what it writes. When stdout_path is
// given, standard output goes to that file instead (for example /dev/full)
// and out stays empty. A program that runs for more than 30 s is killed and
// the test ends with a failure, so that a hang shows in seconds rather than
// at the test harness's timeout.
run_result run_program(const std::string& path, const standard_input& input,
                       const char* stdout_path = nullptr);

// Expects the program to print exactly out on input, nothing on standard
// error, and to exit 0. A failure shows the input.
void expect_output(const std::string& path, const standard_input& input, const std::string& out);

// Expects the program, with standard output on /dev/full, to exit with status
// and to write nothing on standard error.
void expect_status_on_full_disk(const std::string& path, const std::string& input, int status);

// Expects the program to exit 1 and to write nothing at all when its input
// cannot be read: standard input a directory, standard input closed, and a
// terminal that hangs up while the program waits for more than typed.
void expect_read_failures(const std::string& path, const std::string& typed);
