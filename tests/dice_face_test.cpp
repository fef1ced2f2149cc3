// SPDX-License-Identifier: MIT
#include "harness.hpp"
#include "pages.hpp"
#include "paths.hpp"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string& program = paths::dice_face;

TEST(DiceFace, Reading) {
    const std::string long_token(100000, 'o');
    const std::vector<expected_run> cases = {
        {"one line, blanks", "o:o :o: o:o\n", "5\n"},
        {"one line, tabs", "o:o\t:o:\to:o", "5\n"},
        {"all six whitespace characters", " \t\n\v\f\ro:o \t\n\v\f\r:o: \t\n\v\f\ro:o \t\n\v\f\r",
         "5\n"},
        {"blank lines before and between", "\n\n  \n:::\n\n\n:o:\n\t\n:::\n", "1\n"},
        {"CRLF line ends", "o:o\r\n:o:\r\no:o\r\n", "5\n"},
        {"no final line end", "ooo\n:::\nooo", "6\n"},
        {"a fourth token is ignored", ":::\n:o:\n:::\nxyz\n", "1\n"},
        {"a fourth row that would not match", ":::\n:o:\n:::\n:::\n", "1\n"},
        {"empty input", "", "unknown\n"},
        {"whitespace alone", " \t\r\n\v\f\n", "unknown\n"},
        {"one token", ":o:\n", "unknown\n"},
        {"two tokens", "o::\n:::\n", "unknown\n"},
        {"blank face", ":::\n:::\n:::\n", "unknown\n"},
        {"two pips outside the table", ":o:\n:::\n:o:\n", "unknown\n"},
        {"three pips outside the table", "o::\no::\no::\n", "unknown\n"},
        {"capital O", "O:O\n:O:\nO:O\n", "unknown\n"},
        {"digit zero", "o:o\n:0:\no:o\n", "unknown\n"},
        {"full stop", "o:o\n.o.\no:o\n", "unknown\n"},
        {"row of two characters", "o:o\n:o\no:o\n", "unknown\n"},
        {"row of four characters", "o:o\n:o::\no:o\n", "unknown\n"},
        {"row of four, then a row that fits", "o:oo\n:o:\no:o\n", "unknown\n"},
        {"first two rows run together", "o:o:o:\no:o\n", "unknown\n"},
        {"second and third rows run together", "o:o\n:o:o:o\n", "unknown\n"},
        {"token far longer than a row", long_token + "\n:o:\no:o\n", "unknown\n"},
        {"long token whose tail looks like rows", "o:o" + std::string(":o:o:o") + "\n",
         "unknown\n"},
        {"long token as the last row", "o:o\n:o:\no:o" + long_token, "unknown\n"},
        {"NUL inside a row", std::string("o:o\n:\0:\no:o\n", 12), "unknown\n"},
    };
    expect_outputs(program, cases);
}

// Every exit status that the README and the man page give, each way it
// comes but one: a hang-up's failed read with SIGHUP ignored, since a pipe
// cannot fail a read that waits; the rows of a failed read and of SIGHUP
// ignored each show half of it. A row on a held pipe also shows that the
// answer comes without waiting for the end of input, which a terminal
// never sends on its own, and that nothing after the third row is read.
// Each case names the row of the README's table that it stands for; the
// rows of the table and the items of the man page's EXIT STATUS must give
// the cases' statuses (tests/pages.hpp).
TEST(DiceFace, ExitStatuses) {
    // The first rows answer in full each input whose answer a later row
    // loses, so that the later row's name holds, and a program that leaves
    // the write of that answer unchecked fails it.
    const std::string five = "o:o\n:o:\no:o\n";
    const std::string unknown = "xyz xyz xyz\n";
    const std::string two_rows = "o:o :o:\n";
    using out = standard_output;
    const std::vector<status_case> cases = {
        {.name = "a value, with the writer open",
         .input = held_pipe{.text = five},
         .answer = "5\n",
         .readme_row = "answer was written"},
        {.name = "unknown, with the writer open",
         .input = held_pipe{.text = unknown},
         .answer = "unknown\n",
         .readme_row = "answer was written"},
        {.name = "a directory as input",
         .input = input_file{"/"},
         .status = exited(1),
         .readme_row = "could not be read"},
        {.name = "input closed",
         .input = closed_input{},
         .status = exited(1),
         .readme_row = "could not be read"},
        {.name = "a read fails at the first row",
         .input = held_pipe{.reads_fail = true},
         .status = exited(1),
         .readme_row = "could not be read"},
        {.name = "a read fails after two rows",
         .input = held_pipe{.text = two_rows, .reads_fail = true},
         .status = exited(1),
         .readme_row = "could not be read"},
        {.name = "a value lost to a full disk",
         .input = five,
         .out = out::full_disk,
         .status = exited(1),
         .readme_row = "could not be written"},
        {.name = "unknown lost to a full disk",
         .input = unknown,
         .out = out::full_disk,
         .status = exited(1),
         .readme_row = "could not be written"},
        {.name = "a value lost to a closed output",
         .input = five,
         .out = out::closed,
         .status = exited(1),
         .readme_row = "could not be written"},
        {.name = "unknown lost to a closed output",
         .input = unknown,
         .out = out::closed,
         .status = exited(1),
         .readme_row = "could not be written"},
        {.name = "a value to a gone reader",
         .input = five,
         .out = out::gone_reader,
         .status = killed_by(SIGPIPE),
         .readme_row = "reader has already gone"},
        {.name = "unknown to a gone reader",
         .input = unknown,
         .out = out::gone_reader,
         .status = killed_by(SIGPIPE),
         .readme_row = "reader has already gone"},
        {.name = "a value to a gone reader, SIGPIPE ignored",
         .input = five,
         .out = out::gone_reader,
         .ignored_signals = {SIGPIPE},
         .status = exited(1),
         .readme_row = "could not be written"},
        {.name = "unknown to a gone reader, SIGPIPE ignored",
         .input = unknown,
         .out = out::gone_reader,
         .ignored_signals = {SIGPIPE},
         .status = exited(1),
         .readme_row = "could not be written"},
        {.name = "SIGHUP while it waits for the third row",
         .input = held_pipe{.text = two_rows, .signal = SIGHUP},
         .status = killed_by(SIGHUP),
         .readme_row = "SIGHUP came"},
        {.name = "SIGHUP ignored, then the third row",
         .input = held_pipe{.text = two_rows, .signal = SIGHUP, .rest = "o:o\n"},
         .ignored_signals = {SIGHUP},
         .answer = "5\n",
         .readme_row = "answer was written"},
    };
    expect_statuses(program, cases);
    pages::expect_readme_statuses(paths::readme, "dice_face", cases);
    pages::expect_man_statuses(paths::dice_face_man, cases);
}

// A row is compared, never kept whole, so one token of 32 MiB with no
// whitespace, which would run across all three rows, must not raise the peak
// memory over that of a plain drawing by more than 4 MiB, an eighth of the
// token, which allows for what the system lends a process. The token is
// given in pieces of 64 KiB, so that the harness's own memory, which a
// forked child starts with, stays the same for both runs.
TEST(DiceFace, MemoryStaysFlatOnALongToken) {
    const repeated_input token{.piece = std::string(std::size_t{1} << 16U, 'o'), .times = 512};
    expect_flat_memory(program, {"a plain drawing", ":::\n:o:\n:::\n", "1\n"},
                       {"the long token", token, "unknown\n"}, 4096);
}

// Arguments are ignored: options, a dash, a file's name and an empty one.
TEST(DiceFace, ArgumentsAreIgnored) {
    run_options with_arguments;
    with_arguments.arguments = {"--help", "-", "-v", "samples/x.txt", ""};
    expect_run(program, "o:o\n:o:\no:o\n", "5\n", exited(0), with_arguments);
}

using drawing = std::array<std::string, 3>;

// The drawings the program must know, top row first.
const std::map<drawing, std::string> known = {
    {{":::", ":o:", ":::"}, "1\n"}, {{"o::", ":::", "::o"}, "2\n"}, {{"::o", ":::", "o::"}, "2\n"},
    {{"o::", ":o:", "::o"}, "3\n"}, {{"::o", ":o:", "o::"}, "3\n"}, {{"o:o", ":::", "o:o"}, "4\n"},
    {{"o:o", ":o:", "o:o"}, "5\n"}, {{"ooo", ":::", "ooo"}, "6\n"}, {{"o:o", "o:o", "o:o"}, "6\n"},
};

// One run for each of the 512 drawings: last, here and in ctest's order.
TEST(DiceFace, EveryDrawingOfNineCells) {
    int matches = 0;
    std::vector<expected_run> runs;
    for (unsigned bits = 0; bits < 512; ++bits) {
        drawing rows;
        for (unsigned cell = 0; cell < 9; ++cell) {
            rows[cell / 3] += (bits >> cell & 1U) != 0 ? 'o' : ':';
        }
        const auto found = known.find(rows);
        if (found != known.end()) {
            ++matches;
        }
        runs.push_back({"", rows[0] + "\n" + rows[1] + "\n" + rows[2] + "\n",
                        found == known.end() ? "unknown\n" : found->second});
    }
    EXPECT_EQ(matches, 9);
    expect_outputs(program, runs);
}

} // namespace
