// SPDX-License-Identifier: MIT
// What README.md and the man pages say, read line by line.
#include "pages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace {

struct numbered_line {
    int number = 0; // from 1
    std::string text;
};

// The lines after the one that is heading, up to the next heading of its
// kind: the next line that begins as heading does, up to its first space.
struct section {
    int heading = 0; // its line
    std::vector<numbered_line> lines;
};

// None, after a failure at the file's first line, where no line is heading.
std::optional<section> section_of(const std::string& file, const std::string& heading) {
    const std::string next_heading = heading.substr(0, heading.find(' ') + 1);
    const std::vector<std::string> lines = pages::lines_of(file);
    const auto found = std::find(lines.begin(), lines.end(), heading);
    if (found == lines.end()) {
        ADD_FAILURE_AT(file.c_str(), 1) << "no line " << heading;
        return std::nullopt;
    }
    section s{static_cast<int>(found - lines.begin()) + 1, {}};
    for (auto line = found + 1; line != lines.end() && line->rfind(next_heading, 0) != 0; ++line) {
        s.lines.push_back({static_cast<int>(line - lines.begin()) + 1, *line});
    }
    return s;
}

int shell_status(const termination& ending) {
    return ending.signal != 0 ? 128 + ending.signal : ending.code;
}

// The status that text is: one to three digits, as a shell shows a
// status, with no leading zero.
std::optional<int> status_in(const std::string& text) {
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int status = std::stoi(text);
    return std::to_string(status) == text ? std::optional<int>(status) : std::nullopt;
}

// How a case must end, as a failure shows it.
std::string ending_of(const status_case& wanted) {
    return "\"" + wanted.name + "\" expects: " + testing::PrintToString(wanted.status) +
           ", which a shell shows as " + std::to_string(shell_status(wanted.status));
}

// The cells of a table's row, "| a | b |", trimmed.
std::vector<std::string> cells_of(const std::string& row) {
    std::vector<std::string> cells;
    std::istringstream in(row.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) {
        const std::size_t first = cell.find_first_not_of(' ');
        cells.push_back(first == std::string::npos
                            ? ""
                            : cell.substr(first, cell.find_last_not_of(' ') - first + 1));
    }
    return cells;
}

struct status_row {
    int line = 0;
    int status = 0;
    std::string when;
    std::vector<const status_case*> cases{}; // that name it
};

// Whether the row whose "When" cell is when is another program's than
// program: it begins with that one's name and a colon.
bool is_another_programs(const std::string& when, const std::string& program) {
    constexpr std::array<std::string_view, 2> programs = {"dice_face", "turn_game"};
    return std::any_of(programs.begin(), programs.end(), [&](std::string_view name) {
        return name != program && when.rfind(std::string(name) + ":", 0) == 0;
    });
}

// The rows of the table under "## Exit status", after a failure at the
// line of each row that cannot be read; none, after a failure, where there
// is no such heading or table, or the table has no Status or When column.
std::optional<std::vector<status_row>> rows_of(const std::string& readme) {
    const std::optional<section> exit_status = section_of(readme, "## Exit status");
    if (!exit_status) {
        return std::nullopt;
    }
    const std::vector<numbered_line>& lines = exit_status->lines;
    std::size_t head = 0;
    while (head < lines.size() && !lines[head].text.starts_with('|')) {
        ++head;
    }
    if (head == lines.size()) {
        ADD_FAILURE_AT(readme.c_str(), exit_status->heading) << "no table under this heading";
        return std::nullopt;
    }
    const std::vector<std::string> columns = cells_of(lines[head].text);
    const auto column = [&](const char* name) {
        return static_cast<std::size_t>(std::find(columns.begin(), columns.end(), name) -
                                        columns.begin());
    };
    const std::size_t status_column = column("Status");
    const std::size_t when_column = column("When");
    if (std::max(status_column, when_column) == columns.size()) {
        ADD_FAILURE_AT(readme.c_str(), lines[head].number) << "no column Status or When";
        return std::nullopt;
    }
    std::vector<status_row> rows;
    // The rows follow the line of dashes under the head.
    for (std::size_t i = head + 2; i < lines.size() && lines[i].text.starts_with('|'); ++i) {
        const numbered_line& line = lines[i];
        const std::vector<std::string> cells = cells_of(line.text);
        if (cells.size() != columns.size()) {
            ADD_FAILURE_AT(readme.c_str(), line.number)
                << cells.size() << " cells, under " << columns.size() << " columns";
        } else if (const std::optional<int> status = status_in(cells[status_column])) {
            rows.push_back({line.number, *status, cells[when_column]});
        } else {
            ADD_FAILURE_AT(readme.c_str(), line.number)
                << "the status " << cells[status_column] << " is not a number";
        }
    }
    return rows;
}

// The rows whose "When" cell holds phrase, which must not be empty.
auto holding(const std::string& phrase) {
    return [&phrase](const status_row& row) {
        return !phrase.empty() && row.when.find(phrase) != std::string::npos;
    };
}

} // namespace

namespace pages {

std::vector<std::string> lines_of(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        throw std::runtime_error("cannot read " + file);
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

void expect_readme_statuses(const std::string& readme, const std::string& program,
                            const std::vector<status_case>& cases, call_site where) {
    std::optional<std::vector<status_row>> rows = rows_of(readme);
    if (!rows) {
        return;
    }
    std::erase_if(*rows,
                  [&](const status_row& row) { return is_another_programs(row.when, program); });
    std::map<std::string, std::string> lost; // the cases of each phrase in no row or in several
    for (const status_case& c : cases) {
        const auto found = std::find_if(rows->begin(), rows->end(), holding(c.readme_row));
        if (found != rows->end() &&
            std::count_if(rows->begin(), rows->end(), holding(c.readme_row)) == 1) {
            found->cases.push_back(&c);
        } else {
            lost[c.readme_row] += "\n  \"" + c.name + "\"";
        }
    }
    for (const auto& [phrase, names_of_cases] : lost) {
        ADD_FAILURE_AT(where.file, where.line)
            << "the README row \"" << phrase << "\" is in "
            << std::count_if(rows->begin(), rows->end(), holding(phrase)) << " of " << program
            << "'s rows of the table of exit statuses in " << readme
            << ", where it must be in one, for the cases:" << names_of_cases;
    }
    for (const status_row& row : *rows) {
        if (row.cases.empty()) {
            ADD_FAILURE_AT(readme.c_str(), row.line)
                << "no case of " << program << " names this row: \"" << row.when << "\"";
        }
        std::string wrong;
        for (const status_case* c : row.cases) {
            if (shell_status(c->status) != row.status) {
                wrong += "\n  " + ending_of(*c);
            }
        }
        if (!wrong.empty()) {
            ADD_FAILURE_AT(readme.c_str(), row.line)
                << "status " << row.status << " for \"" << row.when << "\", which " << program
                << "'s cases that name this row do not end with:" << wrong;
        }
    }
}

void expect_man_statuses(const std::string& source, const std::vector<status_case>& cases) {
    const std::optional<section> exit_status = section_of(source, ".SH EXIT STATUS");
    if (!exit_status) {
        return;
    }
    std::map<int, int> items; // the status of each item, and its tag's line
    const std::vector<numbered_line>& lines = exit_status->lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& [number, text] = lines[i];
        if (i > 0 && lines[i - 1].text == ".TP") {
            const std::optional<int> status =
                text.starts_with(".B ") ? status_in(text.substr(3)) : std::nullopt;
            if (!status) {
                ADD_FAILURE_AT(source.c_str(), number)
                    << "the tag of a .TP item of EXIT STATUS is not \".B\" and a status: " << text;
            } else if (const auto [first, added] = items.emplace(*status, number); !added) {
                ADD_FAILURE_AT(source.c_str(), number)
                    << "status " << *status << " is the tag of the item at line " << first->second
                    << " too";
            }
        } else if (!text.starts_with(".\\\"") &&
                   text.find_first_of("0123456789") != std::string::npos) {
            ADD_FAILURE_AT(source.c_str(), number)
                << "a digit in EXIT STATUS, where only the tags of .TP items may give a number: "
                << text;
        }
    }
    std::map<int, const status_case*> ends; // each status, with the first case ending so
    for (const status_case& c : cases) {
        ends.emplace(shell_status(c.status), &c);
    }
    std::string statuses;
    for (const auto& [status, c] : ends) {
        statuses.append(statuses.empty() ? " " : ", ").append(std::to_string(status));
    }
    for (const auto& [status, line] : items) {
        if (!ends.contains(status)) {
            ADD_FAILURE_AT(source.c_str(), line)
                << "an item for status " << status << ", which no case ends with; they end with"
                << statuses;
        }
    }
    for (const auto& [status, c] : ends) {
        if (!items.contains(status)) {
            ADD_FAILURE_AT(source.c_str(), exit_status->heading)
                << "EXIT STATUS has no item for " << status
                << ", which a shell shows for the case \"" << c->name
                << "\", which expects: " << testing::PrintToString(c->status);
        }
    }
}

} // namespace pages
