// SPDX-License-Identifier: MIT
// Reading README.md and the man pages, and holding the exit statuses they
// give to the cases of a program's ExitStatuses test, by the pages'
// structure alone: the rows of the README's table, and the items of a man
// page's EXIT STATUS. A status is as a shell shows it: the exit code, or
// 128 plus the number of the signal that ended the program.
#pragma once

#include "harness.hpp"

#include <string>
#include <vector>

namespace pages {

// The lines of file, without their line ends. Throws where it cannot be
// read.
std::vector<std::string> lines_of(const std::string& file);

// Expects the table under "## Exit status" in readme to give each case's
// status in the one row of program's whose "When" cell holds the case's
// readme_row, and each row of program's to be named so. A row is
// program's unless its "When" cell begins with the other program's name
// and a colon. A wrong status, or a row that no case names, fails at the
// row's line; a phrase in no row of program's, or in several, fails at
// where, naming its cases.
void expect_readme_statuses(const std::string& readme, const std::string& program,
                            const std::vector<status_case>& cases,
                            call_site where = {__builtin_FILE(), __builtin_LINE()});

// Expects each .TP item of the section EXIT STATUS of the man page at
// source to be tagged with ".B" and a status on the line after the .TP,
// and these statuses to be distinct and exactly those that the cases end
// with. No other line of the section but a comment may hold a digit, so
// that no other number stands there, in any font. A failure names the
// page's line.
void expect_man_statuses(const std::string& source, const std::vector<status_case>& cases);

} // namespace pages
