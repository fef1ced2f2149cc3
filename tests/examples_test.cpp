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
    int line = 0;       // the command's, in the file it was read from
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
    for (int number = 1; std::getline(in, line); ++number) {
        const std::size_t text = std::min(line.find_first_not_of(' '), line.size());
        if (line.compare(text, 2, "$ ") == 0) {
            found.push_back({line.substr(text + 2), "", number});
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
// emulator. A failure is reported at the command's line in source.
void expect_example(const example& shown, const std::string& source) {
    const call_site where{source.c_str(), shown.line};
    const testing::ScopedTrace trace(where.file, where.line, "$ " + shown.command);
    const std::size_t pipe = shown.command.rfind(" | ");
    const std::string name = pipe == std::string::npos
                                 ? ""
                                 : std::filesystem::path(shown.command.substr(pipe + 3)).filename();
    const auto program = programs.find(name);
    if (program == programs.end()) {
        ADD_FAILURE_AT(where.file, where.line)
            << "an example must pipe its input into a program under test";
        return;
    }
    const run_result input = run_native({"sh", "-c", shown.command.substr(0, pipe)}, "");
    if (input.status != exited(0) || !input.err.empty()) {
        ADD_FAILURE_AT(where.file, where.line)
            << "the example's input failed: " << testing::PrintToString(input.status) << ", "
            << testing::PrintToString(input.err);
        return;
    }
    expect_run(program->second, input.out, shown.output, exited(0), {}, where);
}

// The examples of source, as rendered shows them: the same file for the
// README, groff's rendering for a man page, whose examples are in the same
// order as the lines of source that begin "$ ".
void expect_examples(const std::string& source, const std::string& rendered) {
    std::vector<example> examples = examples_in(rendered);
    const std::vector<example> written = examples_in(source);
    if (examples.empty() || examples.size() != written.size()) {
        ADD_FAILURE_AT(source.c_str(), 1) << written.size() << " lines begin \"$ \" in " << source
                                          << ", and " << examples.size() << " in " << rendered;
        return;
    }
    for (std::size_t i = 0; i < examples.size(); ++i) {
        examples[i].line = written[i].line;
        expect_example(examples[i], source);
    }
}

TEST(Examples, InTheReadme) {
    expect_examples(paths::readme, paths::readme);
}

TEST(Examples, InTheManPageOfDiceFace) {
    expect_examples(paths::dice_face_man, paths::dice_face_page);
}

TEST(Examples, InTheManPageOfTurnGame) {
    expect_examples(paths::turn_game_man, paths::turn_game_page);
}

} // namespace
