// SPDX-License-Identifier: MIT
// What README.md and the man pages say, read line by line.
#include "pages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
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

// The status that a shell shows for a program that ended so.
int shell_status(const termination& ending) {
    return ending.signal != 0 ? 128 + ending.signal : ending.code;
}

// How a case must end, as a failure shows it.
std::string ending_of(const status_case& wanted) {
    return "\"" + wanted.name + "\" expects: " + testing::PrintToString(wanted.status) +
           ", which a shell shows as " + std::to_string(shell_status(wanted.status));
}

// The number that text is, or that begins it where only punctuation
// follows ("141;"), of at most the three digits of a status.
std::optional<int> number_in(std::string_view text) {
    const std::size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
    const bool punctuation_after =
        std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digits), text.end(), [](char after) {
            return std::ispunct(static_cast<unsigned char>(after)) != 0;
        });
    if (digits == 0 || digits > 3 || !punctuation_after) {
        return std::nullopt;
    }
    return std::stoi(std::string(text.substr(0, digits)));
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
};

// The programs whose name, with a colon, may begin a row's "When" cell.
constexpr std::array<std::string_view, 2> programs = {"dice_face", "turn_game"};

// Whether the row whose "When" cell is when is program's: unless it begins
// with another's name and a colon.
bool is_for(const std::string& when, const std::string& program) {
    return std::none_of(programs.begin(), programs.end(), [&](std::string_view name) {
        return name != program && when.rfind(std::string(name) + ":", 0) == 0;
    });
}

// The rows of the table of exit statuses, after a failure at its line for
// each that gives no number as its status; none, after a failure, where
// there is no such table.
std::optional<std::vector<status_row>> status_rows(const std::string& readme) {
    const std::optional<section> exit_status = section_of(readme, "## Exit status");
    if (!exit_status) {
        return std::nullopt;
    }
    const std::vector<numbered_line>& lines = exit_status->lines;
    std::size_t head = 0;
    while (head < lines.size() && lines[head].text.rfind('|', 0) != 0) {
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
    for (std::size_t i = head + 2; i < lines.size() && lines[i].text.rfind('|', 0) == 0; ++i) {
        const std::vector<std::string> cells = cells_of(lines[i].text);
        if (cells.size() != columns.size()) {
            ADD_FAILURE_AT(readme.c_str(), lines[i].number)
                << cells.size() << " cells, under " << columns.size() << " columns";
            continue;
        }
        const std::optional<int> number = number_in(cells[status_column]);
        if (!number || std::to_string(*number) != cells[status_column]) {
            ADD_FAILURE_AT(readme.c_str(), lines[i].number)
                << "the status " << cells[status_column] << " is not a number";
        } else {
            rows.push_back({lines[i].number, *number, cells[when_column]});
        }
    }
    return rows;
}

// Whether phrase, which must not be empty, is in the row's "When" cell.
bool holds_phrase(const status_row& row, const std::string& phrase) {
    return !phrase.empty() && row.when.find(phrase) != std::string::npos;
}

// Expects the row of program's to be named by a case, and to give the
// status that a shell shows for each case that names it.
void expect_row(const std::string& readme, const std::string& program, const status_row& row,
                const std::vector<const status_case*>& cases) {
    if (cases.empty()) {
        ADD_FAILURE_AT(readme.c_str(), row.line)
            << "no case of " << program << " names this row: \"" << row.when << "\"";
    }
    std::string wrong;
    for (const status_case* c : cases) {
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

struct stated_status {
    int line = 0;
    int status = 0;
    std::string item{}; // the text of the .TP item whose tag it is, if it is one
    // Else the index of its number among the text's words: none for a tag,
    // whose item may be empty.
    std::optional<std::size_t> word{};
};

using numbered_words = std::vector<std::pair<int, std::string>>; // each with its line

// The numbers right after "status" or "status is" among words, each at
// its line.
std::vector<stated_status> statuses_after_status(const numbered_words& words) {
    std::vector<stated_status> stated;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        const std::size_t after = words[i + 1].second == "is" ? i + 2 : i + 1;
        if (words[i].second != "status" || after == words.size()) {
            continue;
        }
        if (const std::optional<int> number = number_in(words[after].second)) {
            stated.push_back({.line = words[after].first, .status = *number, .word = after});
        }
    }
    return stated;
}

// The indexes among words of each word that follows the words of phrase.
std::vector<std::size_t> after_phrase(const numbered_words& words, const std::string& phrase) {
    std::vector<std::string> wanted;
    std::istringstream in(phrase);
    for (std::string word; in >> word;) {
        wanted.push_back(word);
    }
    std::vector<std::size_t> found;
    for (std::size_t i = 0; !wanted.empty() && i + wanted.size() < words.size(); ++i) {
        std::size_t same = 0;
        while (same < wanted.size() && words[i + same].second == wanted[same]) {
            ++same;
        }
        if (same == wanted.size()) {
            found.push_back(i + same);
        }
    }
    return found;
}

// Whether line is a macro that ends a paragraph or an item: .TP, .PP,
// .LP, .P, .IP or .SH.
bool is_paragraph_macro(const std::string& line) {
    constexpr std::array<std::string_view, 6> macros = {".TP", ".PP", ".LP", ".P", ".IP", ".SH"};
    return std::any_of(macros.begin(), macros.end(), [&line](std::string_view macro) {
        return line == macro || line.rfind(std::string(macro) + " ", 0) == 0;
    });
}

// The text of the item from first, up to the next paragraph, its lines
// joined with spaces so that a phrase may cross a line's end.
std::string item_text(std::vector<numbered_line>::const_iterator first,
                      std::vector<numbered_line>::const_iterator end) {
    std::string item;
    for (auto text = first; text != end && !is_paragraph_macro(text->text); ++text) {
        item.append(item.empty() ? "" : " ").append(text->text);
    }
    return item;
}

struct statuses_stated {
    int heading = 0; // the section's line
    std::vector<stated_status> stated;
    numbered_words words; // of the text but the .TP tags and comments
};

// The statuses that the section EXIT STATUS of a man page's source states,
// each at its line, after a failure at the tag of each .TP item that is not
// a status. The words of comment lines are left out. None, after a failure,
// where there is no such section.
std::optional<statuses_stated> statuses_in(const std::string& source) {
    const std::optional<section> exit_status = section_of(source, ".SH EXIT STATUS");
    if (!exit_status) {
        return std::nullopt;
    }
    std::vector<stated_status> stated;
    numbered_words words;
    for (auto line = exit_status->lines.begin(); line != exit_status->lines.end(); ++line) {
        if (line->text.rfind(".\\\"", 0) == 0) {
            continue;
        }
        if (line->text == ".TP" && line + 1 != exit_status->lines.end()) {
            ++line;
            const std::string tag = line->text.rfind(".B ", 0) == 0 ? line->text.substr(3) : "";
            const std::optional<int> number = number_in(tag);
            if (number && std::to_string(*number) == tag) {
                stated.push_back({.line = line->number,
                                  .status = *number,
                                  .item = item_text(line + 1, exit_status->lines.end())});
            } else {
                ADD_FAILURE_AT(source.c_str(), line->number)
                    << "a .TP item of EXIT STATUS whose tag is not \".B\" and a status";
            }
            continue;
        }
        std::istringstream in(line->text);
        for (std::string word; in >> word;) {
            words.emplace_back(line->number, word);
        }
    }
    const std::vector<stated_status> in_text = statuses_after_status(words);
    stated.insert(stated.end(), in_text.begin(), in_text.end());
    return statuses_stated{exit_status->heading, stated, words};
}

// A .TP item stands for the README rows whose phrases its text holds, and
// for the cases that name them, each of which must end with its status.
void expect_item(const std::string& source, const stated_status& item,
                 const std::vector<status_case>& cases) {
    bool named = false;
    std::string wrong;
    for (const status_case& c : cases) {
        if (c.readme_row.empty() || item.item.find(c.readme_row) == std::string::npos) {
            continue;
        }
        named = true;
        if (shell_status(c.status) != item.status) {
            wrong += "\n  " + ending_of(c);
        }
    }
    if (!named) {
        ADD_FAILURE_AT(source.c_str(), item.line)
            << "the item of status " << item.status << " in EXIT STATUS holds no case's "
            << "README row: \"" << item.item << "\"";
    } else if (!wrong.empty()) {
        ADD_FAILURE_AT(source.c_str(), item.line)
            << "status " << item.status << " for \"" << item.item
            << "\", which the cases whose README rows it holds do not end with:" << wrong;
    }
}

// Expects each phrase of each case's man_says to be in the page's text
// once, followed by the case's status; gives which of the text's words
// follow such a phrase.
std::vector<bool> expect_phrases(const std::string& source, const statuses_stated& page,
                                 const std::vector<status_case>& cases) {
    std::vector<bool> claimed(page.words.size());
    for (const status_case& c : cases) {
        for (const std::string& phrase : c.man_says) {
            const std::vector<std::size_t> found = after_phrase(page.words, phrase);
            if (found.size() != 1) {
                ADD_FAILURE_AT(source.c_str(), page.heading)
                    << "EXIT STATUS holds \"" << phrase << "\" " << found.size()
                    << " times, where it must hold it once, for the case \"" << c.name << "\"";
                continue;
            }
            claimed[found[0]] = true;
            const auto& [line, word] = page.words[found[0]];
            if (number_in(word) != shell_status(c.status)) {
                ADD_FAILURE_AT(source.c_str(), line)
                    << word << " after \"" << phrase << "\", where " << ending_of(c);
            }
        }
    }
    return claimed;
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
    std::optional<std::vector<status_row>> rows = status_rows(readme);
    if (!rows) {
        return;
    }
    std::erase_if(*rows, [&](const status_row& row) { return !is_for(row.when, program); });
    std::vector<std::vector<const status_case*>> named(rows->size()); // the cases naming each row
    std::map<std::string, std::string> lost; // the cases of each phrase in no row or in several
    for (const status_case& c : cases) {
        const auto holds = [&c](const status_row& row) { return holds_phrase(row, c.readme_row); };
        const auto found = std::find_if(rows->begin(), rows->end(), holds);
        if (found != rows->end() && std::count_if(rows->begin(), rows->end(), holds) == 1) {
            named[static_cast<std::size_t>(found - rows->begin())].push_back(&c);
        } else {
            lost[c.readme_row] += "\n  \"" + c.name + "\"";
        }
    }
    for (const auto& [phrase, names_of_cases] : lost) {
        const auto holds = [&phrase = phrase](const status_row& row) {
            return holds_phrase(row, phrase);
        };
        ADD_FAILURE_AT(where.file, where.line)
            << "the README row \"" << phrase << "\" is in "
            << std::count_if(rows->begin(), rows->end(), holds) << " of " << program
            << "'s rows of the table of exit statuses in " << readme
            << ", where it must be in one, for the cases:" << names_of_cases;
    }
    for (std::size_t i = 0; i < rows->size(); ++i) {
        expect_row(readme, program, (*rows)[i], named[i]);
    }
}

void expect_man_statuses(const std::string& source, const std::vector<status_case>& cases) {
    std::map<int, const status_case*> ends; // each status, with the first case ending so
    for (const status_case& c : cases) {
        ends.emplace(shell_status(c.status), &c);
    }
    const std::optional<statuses_stated> page = statuses_in(source);
    if (!page) {
        return;
    }
    for (const stated_status& s : page->stated) {
        if (!s.word) {
            expect_item(source, s, cases);
        }
    }
    const std::vector<bool> claimed = expect_phrases(source, *page, cases);
    for (const stated_status& s : page->stated) {
        if (s.word && !claimed[*s.word]) {
            ADD_FAILURE_AT(source.c_str(), s.line)
                << "status " << s.status << " in EXIT STATUS follows no phrase that a case names";
        }
    }
    for (const auto& [status, first] : ends) {
        const auto said = [status = status](const stated_status& s) { return s.status == status; };
        if (std::none_of(page->stated.begin(), page->stated.end(), said)) {
            ADD_FAILURE_AT(source.c_str(), page->heading)
                << "EXIT STATUS does not state " << status
                << ", the status a shell shows for the case \"" << first->name
                << "\", which expects: " << testing::PrintToString(first->status);
        }
    }
}

} // namespace pages
