// SPDX-License-Identifier: MIT
// What the tests call: run a program on a given standard input, and expect
// what it writes and how it exits.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// Where a program's standard input comes from. A plain string is the whole
// input, given as a file.
struct input_file {
    std::string path; // opened for reading; a directory, for example
};
struct closed_input {}; // no standard input at all
// Text, which must end in a line end, typed on a terminal that is no
// process's controlling terminal. Once the program has taken all of it and
// waits for more, it is sent signal, if that is not 0. Then rest, if there
// is any, is typed, and the terminal stays up until the program ends;
// otherwise the terminal hangs up once the program waits again.
// Explicit, so that text alone is never taken for it.
struct typed_on_terminal {
    explicit typed_on_terminal(std::string typed, int sent = 0, std::string then = {})
        : text(std::move(typed)), signal(sent), rest(std::move(then)) {}
    std::string text;
    int signal;
    std::string rest;
};
using standard_input = std::variant<std::string, input_file, closed_input, typed_on_terminal>;

// Where a program's standard output goes.
enum class standard_output {
    collected,    // a file whose contents the result holds
    full_disk,    // /dev/full
    closed,       // no standard output at all
    widowed_pipe, // a pipe whose reader has gone
};

struct run_options {
    standard_output out = standard_output::collected;
    std::chrono::seconds cpu_time{0}; // processor time allowed, 0 for no limit
    // Signals the program starts with ignored, as a shell's trap '' leaves
    // them; every other signal starts at its default.
    std::vector<int> ignored_signals;
    std::vector<std::string> arguments; // given to the program after its name
};

struct run_result {
    int status = -1; // exit status, or 128 plus the signal that ended the program
    std::string out;
    std::string err;
    long peak_kib = 0; // peak resident memory
    // Why the run could not be judged on this system.
    std::optional<std::string> skipped;
};

// The program that the tests run: the one of that name in the folder that
// PROGRAMS_DIR names, if it is set, else the one built at built_path.
std::string program_under_test(const std::string& built_path);

// Runs the program at path, through the emulator of a cross build if there
// is one, and collects what it writes. A program that runs for more than
// 30 s, or for longer than options.cpu_time of processor time, is killed and
// the test ends with a failure that says what the harness was waiting for,
// so that a hang shows in seconds rather than at the test harness's timeout.
// When the system does not show whether the program waits on its terminal,
// a program that has not answered within 2 s is killed and the result says
// why it is skipped.
run_result run_program(const std::string& path, const standard_input& input,
                       const run_options& options = {});

// The same for a command of this system, which never runs through the
// emulator: argv[0] is looked up in PATH.
run_result run_native(const std::vector<std::string>& argv, const standard_input& input);

// Expects the program to print exactly out on input, nothing on standard
// error, and to exit with status. A failure shows the input. A run that
// cannot be judged skips the test with its reason; with FAIL_ON_SKIP=1 in
// the environment it fails instead.
void expect_run(const std::string& path, const standard_input& input, const std::string& out,
                int status, const run_options& options = {});

// The same with status 0.
void expect_output(const std::string& path, const standard_input& input, const std::string& out,
                   const run_options& options = {});

struct expected_run {
    std::string name;     // shown with a failure, if not empty
    standard_input input; // bytes or a file
    std::string out;
};

// The same for each of runs, several at a time, since they are independent
// and a program started under an emulator takes a while to start. Once ten
// have failed, the rest are not started, and a failure says how many.
void expect_outputs(const std::string& path, const std::vector<expected_run>& runs,
                    const run_options& options = {});

// Expects the program to exit 1 and to write nothing at all when its
// standard input cannot be read.
void expect_read_failure(const std::string& path, const standard_input& input);

// Expects the same when the program's terminal hangs up while it waits for
// more than was typed.
void expect_hang_up_failure(const std::string& path, const std::string& typed);

// How the program starts with the signal an expectation is about.
enum class signal_at { default_action, ignored };

// Expects the program, with standard output a pipe whose reader has gone,
// to be ended by SIGPIPE as it writes its answer to input (141), or with
// SIGPIPE ignored to exit 1; and to write nothing on standard error.
void expect_gone_reader(const std::string& path, const std::string& input, signal_at sigpipe);

// Expects the program, sent SIGHUP while it waits on its terminal for more
// than was typed, to be ended by it (129) with nothing written.
void expect_ended_by_sighup(const std::string& path, const std::string& typed);

// Expects the program, started with SIGHUP ignored and sent it while it
// waits on its terminal for more than was typed, to read on as if no signal
// had come: once rest is typed, it prints answer and exits 0.
void expect_sighup_ignored(const std::string& path, const std::string& typed,
                           const std::string& rest, const std::string& answer);
