// SPDX-License-Identifier: MIT
// What the tests call: run a program on a given standard input, and expect
// what it writes and how it exits.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Where a standard input comes from. A plain string is the whole input,
// given as a file.
struct input_file {
    std::string path; // opened for reading; a directory, for example
};
struct closed_input {}; // no standard input at all
// Text on a pipe that the harness writes to while the program runs. Once
// the program has taken all of text, the harness sends the signal, if any,
// and writes the rest, if any; then, unless its reads fail or the signal
// came with no rest, it writes one byte more and closes the writing end. To
// a program that exits leaving bytes in the pipe, it sends and writes
// nothing more.
// A program that answers before the end of input, and reads nothing after
// its last row or value, leaves that byte unread; one that waits for the
// end of input, or reads on after the answer, takes it. Like status_case,
// every member has an initializer, so that a designated initializer may
// leave any of them out without a warning.
struct held_pipe {
    std::string text{}; // in the pipe before the program starts
    // The read end is non-blocking and nothing more is written, so that
    // once text is taken, the next read fails (EAGAIN). Takes no signal and
    // no rest.
    bool reads_fail = false;
    // Sent with kill(2) once the program has taken all of text, which must
    // then not be empty. With no rest, the writing end closes right after
    // the signal: a program that the signal ends is gone before it reads
    // again, and one that survives it meets the end of input at once.
    int signal = 0;
    // Written after the signal, which it needs.
    std::string rest{};
};
// Too many bytes to hold: head, then piece, times times over, written to the
// program's memory file a piece at a time, so that the harness's own
// memory, which a forked child starts with and which counts in the child's
// peak, stays small.
struct repeated_input {
    std::string head{};
    std::string piece{};
    std::size_t times = 0;
};
using standard_input =
    std::variant<std::string, input_file, closed_input, held_pipe, repeated_input>;

// Where a program's standard output goes.
enum class standard_output {
    collected,   // a file whose contents the result holds
    full_disk,   // /dev/full
    closed,      // no standard output at all
    gone_reader, // a pipe whose reader has gone
};

struct run_options {
    standard_output out = standard_output::collected;
    std::chrono::seconds cpu_time{0}; // processor time allowed, 0 for no limit
    // Signals the program starts with ignored, as a shell's trap '' leaves
    // them; every other signal starts at its default.
    std::vector<int> ignored_signals;
    std::vector<std::string> arguments; // given to the program after its name
    // NAME=value, each set in its environment in place of the harness's own.
    std::vector<std::string> environment;
};

// How a program ended: with an exit code, or killed by a signal. The two
// stay apart, as a parent's wait status keeps them, so that exit(141) never
// passes for SIGPIPE.
struct termination {
    int code = 0;   // the exit code, when no signal ended it
    int signal = 0; // the signal that ended it, or 0
    friend bool operator==(const termination&, const termination&) = default;
};
constexpr termination exited(int code) {
    return {.code = code};
}
constexpr termination killed_by(int signal) {
    return {.signal = signal};
}
// As a failure shows it: "exited with 141", "ended by signal 13 (Broken pipe)".
void PrintTo(const termination& ending, std::ostream* out);

// Bytes as a failure shows them, escaped and quoted as gtest prints a
// string; beyond a few hundred bytes, by their length and their first and
// last bytes, so that a failure's line stays readable.
std::string printed(std::string_view bytes);

struct run_result {
    termination status{.code = -1};
    std::string out;
    std::string err;
    long peak_kib = 0; // peak resident memory
    // It took the byte that a held pipe gives after its text: it read past
    // its last row or value.
    bool read_past_input = false;
    // Its standard input as a failure shows it, with what the harness wrote
    // and sent to a held pipe once the program had taken its text.
    std::string given;
    // Why the run could not be judged on this system.
    std::optional<std::string> skipped;
};

// Where a test asked for an expectation, which its failures point at: the
// caller's file and line, from __builtin_FILE() and __builtin_LINE(),
// which clang 14 has though it lacks std::source_location. Each expectation takes it as its
// last argument, which is left to its default but where a failure must
// point elsewhere, as the examples' do at a page's line.
struct call_site {
    const char* file;
    int line;
};

// Runs the program at path through the emulator of a cross build if there
// is one, and collects what it writes. A first word with no slash, the
// emulator's or path, is looked up on PATH, as ctest and a shell do. A
// program that runs for more than 30 real seconds, or for longer than
// options.cpu_time of processor time, is killed and the test ends with a
// failure that says what the harness was waiting for, so that a hang shows
// in seconds rather than at the test harness's timeout.
run_result run_program(const std::string& path, const standard_input& input,
                       const run_options& options = {});

// The same for a command of this system, which never runs through the
// emulator unless argv names it; argv[0] is its path, or a name looked up
// on PATH.
run_result run_native(const std::vector<std::string>& argv, const standard_input& input,
                      const run_options& options = {});

// run_program's run, or nothing once a failure or a skip at where has said
// why there is none: a program that hung, whose message shows the input,
// one that the harness could not run, or a run that cannot be judged here.
// A caller runs nothing after a hang, so that the test ends in seconds.
std::optional<run_result> run_to_judge(const std::string& path, const standard_input& input,
                                       const run_options& options = {},
                                       call_site where = {__builtin_FILE(), __builtin_LINE()});

// Skips the test, saying why; with FAIL_ON_SKIP=1 in the environment, as
// in CI, where coverage must not go missing without a word, fails it
// instead.
void skip_test(const std::string& why, call_site where = {__builtin_FILE(), __builtin_LINE()});

// Expects a run of run_to_judge to have printed exactly out, nothing on
// standard error, to have ended as status says, and to have left a held
// pipe's last byte. A failure shows its input.
void expect_result(const run_result& r, const std::string& out, termination status,
                   call_site where = {__builtin_FILE(), __builtin_LINE()});

// Expects the program to print exactly out on input, nothing on standard
// error, to end as status says, and to leave a held pipe's last byte. A failure shows the input. A
// run that cannot be judged skips the test with its reason; with FAIL_ON_SKIP=1 in the environment
// it fails instead.
void expect_run(const std::string& path, const standard_input& input, const std::string& out,
                termination status, const run_options& options = {},
                call_site where = {__builtin_FILE(), __builtin_LINE()});

struct expected_run {
    std::string name;     // shown with a failure, if not empty
    standard_input input; // bytes or a file
    std::string out;
};

// Expects the program to print small.out on small.input and large.out on
// large.input, each with status 0, and its peak memory on large to exceed
// that on small by at most allowance_kib. The large input is best a
// repeated_input, which keeps the harness's own memory, and so the peak
// of a child it forks, the same for both runs.
void expect_flat_memory(const std::string& path, const expected_run& small,
                        const expected_run& large, long allowance_kib,
                        call_site where = {__builtin_FILE(), __builtin_LINE()});

// Expects each of runs to exit with 0 and print its out, several at a
// time, since they are independent and a program started under an emulator
// takes a while to start: as many as there are processors, up to 32 and as
// the free descriptors allow, and fewer from the first start that a limit
// on processes refuses (a fork, or under qemu a thread), which is then
// made again. Once ten have failed, the rest are not started, and a
// failure says how many.
void expect_outputs(const std::string& path, const std::vector<expected_run>& runs,
                    const run_options& options = {},
                    call_site where = {__builtin_FILE(), __builtin_LINE()});

// One way a program may be run and how it must end: a row of the exit
// statuses that the README and the man pages give.
struct status_case {
    std::string name{}; // shown with a failure
    standard_input input{};
    standard_output out = standard_output::collected;
    std::vector<int> ignored_signals{}; // at start, as with trap ''
    std::string answer{};               // all that standard output must get
    termination status = exited(0);
    // A phrase of the "When" cell of the row of the README's table of exit
    // statuses that this case stands for (tests/pages.hpp).
    std::string readme_row{};
};

// Expects each case, one at a time. Cases that cannot be judged here are
// run past, and the test is skipped at the end, naming them; with
// FAIL_ON_SKIP=1 they fail instead. A case that hangs or cannot be run
// ends the table there, and the cases skipped before it are still named.
void expect_statuses(const std::string& path, const std::vector<status_case>& cases,
                     call_site where = {__builtin_FILE(), __builtin_LINE()});
