// SPDX-License-Identifier: MIT
// The examples that README.md and the man pages show, run on the programs
// under test: each line that begins "$ ", and the lines shown under it as
// what it prints; and the table of the drawings that dice_face knows, with
// their values. The man pages are read as groff renders them for a reader.
#include "emulation.hpp"
#include "harness.hpp"
#include "pages.hpp"
#include "paths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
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
    std::vector<example> found;
    bool in_example = false;
    std::size_t indent = 0;
    int number = 0;
    for (const std::string& line : pages::lines_of(file)) {
        ++number;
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
// emulator. A failure is reported at the command's line in source. Where
// sh's loader complains of /etc/ld.so.preload, the example is skipped, as
// a program's run is where the program's loader does.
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
    // In the C locale, which POSIX requires: bash warns on standard error
    // of a locale that is not installed (tried with LC_ALL=xx_YY.UTF-8).
    run_options in_c_locale;
    in_c_locale.environment = {"LC_ALL=C"};
    run_result input;
    try {
        input = run_native({"sh", "-c", shown.command.substr(0, pipe)}, "", in_c_locale);
    } catch (const std::exception& e) {
        ADD_FAILURE_AT(where.file, where.line) << "the example's input: " << e.what();
        return;
    }
    if (std::optional<std::string> why = harness::loader_complaint(input.err)) {
        skip_test("sh: " + *why, where);
        return;
    }
    if (input.status != exited(0) || !input.err.empty()) {
        ADD_FAILURE_AT(where.file, where.line)
            << "the example's input failed: " << testing::PrintToString(input.status) << ", "
            << printed(input.err);
        return;
    }
    expect_run(program->second, input.out, shown.output, exited(0), {}, where);
}

// What find finds in source as rendered shows it: the same file for the
// README, groff's rendering for a man page, which keeps the order of the
// source's lines. Each is given the line of the one found in source at its
// place. None, after a failure, where the two do not hold as many, or hold
// none.
template <typename item>
std::vector<item> found_in(const std::string& source, const std::string& rendered,
                           std::vector<item> (*find)(const std::string&), const char* what) {
    std::vector<item> shown = find(rendered);
    const std::vector<item> written = find(source);
    if (shown.empty() || shown.size() != written.size()) {
        ADD_FAILURE_AT(source.c_str(), 1) << written.size() << " " << what << " in " << source
                                          << ", and " << shown.size() << " in " << rendered;
        return {};
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        shown[i].line = written[i].line;
    }
    return shown;
}

void expect_examples(const std::string& source, const std::string& rendered) {
    for (const example& shown :
         found_in(source, rendered, examples_in, "lines that begin \"$ \"")) {
        expect_example(shown, source);
    }
}

// A table of drawings: three lines of faces, each face a word of three
// pips (o) and empty cells (:), and under them a line with a value for each
// face.
struct drawings {
    std::vector<expected_run> faces; // a column's rows as input, its value as output
    int line = 0;                    // the first, in the file it was read from
};

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

bool all_are(const std::vector<std::string>& words, std::size_t size, const char* characters) {
    return !words.empty() && std::all_of(words.begin(), words.end(), [&](const std::string& word) {
        return word.size() == size && word.find_first_not_of(characters) == std::string::npos;
    });
}

std::vector<drawings> tables_in(const std::string& file) {
    const std::vector<std::string> lines = pages::lines_of(file);
    std::vector<drawings> found;
    for (std::size_t first = 0; first + 3 < lines.size(); ++first) {
        std::array<std::vector<std::string>, 4> rows;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows.at(i) = words_of(lines[first + i]);
        }
        const std::size_t columns = rows[0].size();
        const bool table = std::all_of(rows.begin(), rows.begin() + 3,
                                       [&](const auto& row) {
                                           return row.size() == columns && all_are(row, 3, "o:");
                                       }) &&
                           rows[3].size() == columns && all_are(rows[3], 1, "0123456789");
        if (!table) {
            continue;
        }
        drawings shown;
        shown.line = static_cast<int>(first) + 1;
        for (std::size_t column = 0; column < columns; ++column) {
            shown.faces.push_back(
                {"column " + std::to_string(column + 1),
                 rows[0][column] + "\n" + rows[1][column] + "\n" + rows[2][column] + "\n",
                 rows[3][column] + "\n"});
        }
        found.push_back(shown);
        first += 3;
    }
    return found;
}

// Each face of each table of drawings must be answered with the value
// shown under it. A failure is reported at the table's first line in
// source, naming the column.
void expect_drawings(const std::string& source, const std::string& rendered) {
    for (const drawings& table : found_in(source, rendered, tables_in, "tables of drawings")) {
        expect_outputs(paths::dice_face, table.faces, {}, {source.c_str(), table.line});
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

TEST(Examples, TheDrawingsInTheReadme) {
    expect_drawings(paths::readme, paths::readme);
}

TEST(Examples, TheDrawingsInTheManPageOfDiceFace) {
    expect_drawings(paths::dice_face_man, paths::dice_face_page);
}

} // namespace
