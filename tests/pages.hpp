// SPDX-License-Identifier: MIT
// Reading README.md and the man pages, and holding the exit statuses they
// give to the cases of a program's ExitStatuses test.
#pragma once

#include "harness.hpp"

#include <string>
#include <vector>

namespace pages {

// The lines of file, without their line ends. Throws where it cannot be
// read.
std::vector<std::string> lines_of(const std::string& file);

// Expects the table of the section "## Exit status" of readme to give, in
// the row that each case names by a phrase of its "When" cell, the status
// that a shell shows for how the case ends: the exit code, or 128 plus the
// signal's number. A row whose "When" cell begins with "dice_face:" or
// "turn_game:" is that program's alone; each row of program's must be named
// by a case. A wrong status, or a row that no case names, fails at the
// row's line in readme; a phrase in no row of program's, or in several,
// fails at where, naming its cases.
void expect_readme_statuses(const std::string& readme, const std::string& program,
                            const std::vector<status_case>& cases,
                            call_site where = {__builtin_FILE(), __builtin_LINE()});

// Expects the section ".SH EXIT STATUS" of the man page at source to state
// the statuses that a shell shows for how the cases end, and no other: the
// tag of each .TP item (".B 1"), and each number right after "status" or
// "status is" in its text. A stated status that is no case's, or a .TP tag
// that is no status, fails at its line; a case's status that the section
// does not state fails at the section's heading, naming the case.
void expect_man_statuses(const std::string& source, const std::vector<status_case>& cases);

} // namespace pages
