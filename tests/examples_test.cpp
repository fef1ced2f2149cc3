// SPDX-License-Identifier: MIT
// The examples that README.md and the man pages show, run on the programs
// under test: each line that begins "$ ", and the lines shown under it as
// what it prints. The man pages are read as groff renders them for a reader.
#include "harness.hpp"
#include "paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::map<std::string, std::string> programs = {
    {"dice_face", paths::dice_face},
    {"turn_game", paths::turn_game},
};

struct example {
    std::string command;
    std::string output; // the lines shown under it, each with its line end
};

// An example is a line that begins "$ " after any indentation, and the lines
// under it with at least its indentation, up to the next such line, a blank
// line or a code fence.
std::vector<example> examples_in(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        throw std::runtime_error("cannot read " + file);
    }
    std::vector<example> found;
    bool in_example = false;
    std::size_t indent = 0;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t text = std::min(line.find_first_not_of(' '), line.size());
        if (line.compare(text, 2, "$ ") == 0) {
            found.push_back({line.substr(text + 2), ""});
            in_example = true;
            indent = text;
        } else if (in_example && text < line.size() && text >= indent &&
                   line.compare(text, 3, "```") != 0) {
            found.back().output += line.substr(indent) + "\n";
        } else {
            in_example = false;
        }
    }
    return found;
}

// Runs what stands before the last " | " with sh, as the input of the program
// named after it, and expects the program to print what the page shows. sh
// is given by name, to be found on PATH as ctest finds a cross build's
// emulator.
void expect_example(const example& shown) {
    SCOPED_TRACE("$ " + shown.command);
    const std::size_t pipe = shown.command.rfind(" | ");
    ASSERT_NE(pipe, std::string::npos) << "an example must pipe its input into the program";
    const std::string name = std::filesystem::path(shown.command.substr(pipe + 3)).filename();
    const auto program = programs.find(name);
    ASSERT_NE(program, programs.end()) << "the example runs no program under test";
    const run_result input = run_native({"sh", "-c", shown.command.substr(0, pipe)}, "");
    ASSERT_EQ(input.status, exited(0)) << input.err;
    ASSERT_EQ(input.err, "");
    expect_run(program->second, input.out, shown.output, exited(0));
}

void expect_examples(const std::string& file) {
    SCOPED_TRACE(file);
    const std::vector<example> examples = examples_in(file);
    EXPECT_FALSE(examples.empty()) << "no example found";
    for (const example& shown : examples) {
        expect_example(shown);
    }
}

TEST(Examples, InTheReadme) {
    expect_examples(paths::readme);
}

TEST(Examples, InTheManPageOfDiceFace) {
    expect_examples(paths::dice_face_page);
}

TEST(Examples, InTheManPageOfTurnGame) {
    expect_examples(paths::turn_game_page);
}

} // namespace
