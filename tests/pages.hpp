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

// Expects the section ".SH EXIT STATUS" of the man page at source to give
// each case's status, as a shell shows it, where it speaks of that case.
// The tag of a .TP item (".B 1") is the status of the cases whose README
// row phrases its text holds, and it must hold one. A number right after
// "status" or "status is" in the text must follow a phrase that a case's
// man_says names, and be that case's status; each such phrase must be
// there once. A mismatch fails at the page's line; a case's status that
// the section does not state at all fails at its heading.
void expect_man_statuses(const std::string& source, const std::vector<status_case>& cases);

} // namespace pages
