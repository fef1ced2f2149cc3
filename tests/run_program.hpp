#pragma once

#include <string>

struct run_result {
    int status = -1; // exit status, or 128 plus the signal that ended the program
    std::string out;
    std::string err;
};

// Runs the program at path with input as its whole standard input and
// collects what it writes. When stdout_path is given, standard output goes to
// that file instead (for example /dev/full) and out stays empty.
run_result run_program(const std::string& path, const std::string& input,
                       const char* stdout_path = nullptr);

// Expects the program to print exactly out on input, nothing on standard
// error, and to exit 0. A failure shows the input.
void expect_output(const std::string& path, const std::string& input, const std::string& out);

// Expects the program, with standard output on /dev/full, to exit with status
// and to write nothing on standard error.
void expect_status_on_full_disk(const std::string& path, const std::string& input, int status);
