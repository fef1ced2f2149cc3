// SPDX-License-Identifier: MIT
// The expectations the tests call.
#include "harness.hpp"

#include "emulation.hpp"
#include "process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <sched.h>
#include <stdexcept>
#include <string_view>
#include <sys/resource.h>
#include <system_error>
#include <utility>

namespace {

// A program's output, or how it ended, as a failure shows it.
std::string shown_as(const std::string& bytes) {
    return printed(bytes);
}
std::string shown_as(const termination& ending) {
    return testing::PrintToString(ending);
}

// The verdict on one run, as one failure at where that shows its name, if
// it has one, and the input it was given once, then each mismatch on lines
// of its own; says whether it passed. A mismatch says which text is the
// program's and which the one expected.
bool judge(const run_result& r, const std::string& out, termination status, const std::string& name,
           call_site where) {
    std::string mismatches;
    // Formatted only on a mismatch, so that a passing run costs no printing.
    const auto check = [&](const auto& got, const auto& wanted, const char* what) {
        if (got != wanted) {
            mismatches.append("\n  ").append(what).append(" of the program: ");
            mismatches.append(shown_as(got)).append("\n  ").append(what);
            mismatches.append(" expected:       ").append(shown_as(wanted));
        }
    };
    check(r.out, out, "standard output");
    check(r.err, std::string(), "standard error");
    check(r.status, status, "status");
    if (r.read_past_input) {
        mismatches.append("\n  the program read past its last row or value: it took the byte "
                          "written after them");
    }
    if (mismatches.empty()) {
        return true;
    }
    ADD_FAILURE_AT(where.file, where.line)
        << (name.empty() ? "" : name + "; ") << r.given << mismatches;
    return false;
}

// Descriptor numbers free below the limit on open files, counted up to
// enough.
std::size_t free_descriptors(std::size_t enough) {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) {
        harness::fail("getrlimit");
    }
    std::size_t free = 0;
    for (rlim_t fd = 0; fd < files.rlim_cur && free < enough; ++fd) {
        if (fcntl(static_cast<int>(fd), F_GETFD) < 0 && errno == EBADF) {
            ++free;
        }
    }
    return free;
}

// As many programs at once as there are processors this test may run on,
// up to 32, and as the free descriptors leave room for: each running
// program holds four of the harness's (its deadline's timer among them),
// and seven while it starts.
std::size_t programs_at_once() {
    constexpr std::size_t most = 32;
    constexpr std::size_t per_program = 7;
    std::size_t at_once = most;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        at_once = std::min(at_once, static_cast<std::size_t>(std::max(1, CPU_COUNT(&set))));
    }
    at_once = std::min(at_once, free_descriptors(most * per_program) / per_program);
    return std::max<std::size_t>(at_once, 1);
}

// A run, or nothing once a failure at where has said why there is none: a
// program that hung, or a harness that could not run it. name, if not
// empty, is shown with it.
std::optional<run_result> run_or_fail(const std::string& path, const standard_input& input,
                                      const run_options& options, const std::string& name,
                                      call_site where) {
    try {
        return run_program(path, input, options);
    } catch (const std::exception& e) {
        ADD_FAILURE_AT(where.file, where.line) << (name.empty() ? "" : name + ": ") << e.what();
        return std::nullopt;
    }
}

} // namespace

void skip_test(const std::string& why, call_site where) {
    const char* const fail_on_skip = std::getenv("FAIL_ON_SKIP");
    if (fail_on_skip != nullptr && std::string_view(fail_on_skip) == "1") {
        ADD_FAILURE_AT(where.file, where.line) << "would skip, and FAIL_ON_SKIP=1: " << why;
    } else {
        // GTEST_SKIP at the caller's line, which gtest has no public form of.
        GTEST_MESSAGE_AT_(where.file, where.line, why.c_str(), testing::TestPartResult::kSkip);
    }
}

std::string printed(std::string_view bytes) {
    constexpr std::size_t whole = 300;
    constexpr std::size_t end = 64;
    if (bytes.size() <= whole) {
        return testing::PrintToString(std::string(bytes));
    }
    return std::to_string(bytes.size()) + " bytes, " +
           testing::PrintToString(std::string(bytes.substr(0, end))) + " ... " +
           testing::PrintToString(std::string(bytes.substr(bytes.size() - end)));
}

void PrintTo(const termination& ending, std::ostream* out) {
    if (ending.signal != 0) {
        *out << "ended by signal " << ending.signal << " (" << strsignal(ending.signal) << ")";
    } else {
        *out << "exited with " << ending.code;
    }
}

std::optional<run_result> run_to_judge(const std::string& path, const standard_input& input,
                                       const run_options& options, call_site where) {
    std::optional<run_result> r = run_or_fail(path, input, options, "", where);
    if (r && r->skipped) {
        skip_test(*r->skipped, where);
        return std::nullopt;
    }
    return r;
}

void expect_result(const run_result& r, const std::string& out, termination status,
                   call_site where) {
    judge(r, out, status, "", where);
}

void expect_run(const std::string& path, const standard_input& input, const std::string& out,
                termination status, const run_options& options, call_site where) {
    if (const std::optional<run_result> r = run_to_judge(path, input, options, where)) {
        expect_result(*r, out, status, where);
    }
}

void expect_flat_memory(const std::string& path, const expected_run& small,
                        const expected_run& large, long allowance_kib, call_site where) {
    const std::optional<run_result> low = run_to_judge(path, small.input, {}, where);
    if (!low) {
        return;
    }
    const std::optional<run_result> high = run_to_judge(path, large.input, {}, where);
    if (!high) {
        return;
    }
    judge(*low, small.out, exited(0), small.name, where);
    judge(*high, large.out, exited(0), large.name, where);
    if (high->peak_kib - low->peak_kib > allowance_kib) {
        ADD_FAILURE_AT(where.file, where.line)
            << "peak memory " << high->peak_kib << " KiB on " << large.name << ", " << low->peak_kib
            << " KiB on " << small.name << ": more than " << allowance_kib << " KiB apart";
    }
}

namespace {

struct table_count {
    std::size_t started = 0;
    std::size_t failed = 0;
};

// What attempt gives, or nothing where it throws a start that a limit on
// processes refused (process.hpp), which the table's running programs count
// against. Fewer start at once from then on: at most others, the most of
// the table's other programs that ran or were started alongside it. With
// none, that is a failure.
template <typename step>
auto unless_refused(const step& attempt, std::size_t others, std::size_t& at_once)
    -> std::optional<decltype(attempt())> {
    try {
        return attempt();
    } catch (const std::system_error& e) {
        if (e.code() != std::errc::resource_unavailable_try_again) {
            throw;
        }
        if (others == 0) {
            throw std::runtime_error(std::string(e.what()) +
                                     ", with no other program of the table running alongside it");
        }
        at_once = std::min(at_once, others);
        return std::nullopt;
    }
}

// Runs and judges each of runs, as many at a time as programs_at_once
// gives and fewer once a limit on processes refuses a start, until ten have
// failed, and counts them. current is the name of the run being started or
// waited for, which a failure to run it is shown with.
table_count run_table(const std::string& path, const std::vector<expected_run>& runs,
                      const run_options& options, call_site where, std::string& current) {
    constexpr std::size_t failures_to_stop_at = 10;
    std::size_t at_once = programs_at_once();
    const std::vector<std::string> argv = harness::command_for(path, options.arguments);
    struct running_run {
        std::size_t index;
        // The most of the table's other programs that ran or were started
        // alongside it: qemu starts its thread after the exec, as later runs
        // start.
        std::size_t others;
        harness::started started;
    };
    // Programs still running when this ends, by a throw too, are killed by
    // their owners here.
    std::deque<running_run> running;
    std::vector<std::size_t> again; // refused as they ran, started before the next
    std::size_t next = 0;
    std::size_t failed = 0;
    for (;;) {
        const bool more = (!again.empty() || next < runs.size()) && failed < failures_to_stop_at;
        if (more && running.size() < at_once) {
            const std::size_t index = again.empty() ? next : again.back();
            current = runs[index].name;
            // A start that is refused takes a process or a thread for a time too.
            for (running_run& other : running) {
                other.others = std::max(other.others, running.size());
            }
            std::optional<harness::started> started =
                unless_refused([&] { return harness::launch(argv, runs[index].input, options); },
                               running.size(), at_once);
            if (!started) {
                continue; // this one again once the first has ended
            }
            running.push_back({index, running.size(), std::move(*started)});
            if (again.empty()) {
                ++next;
            } else {
                again.pop_back();
            }
        } else if (running.empty()) {
            return {next - again.size(), failed};
        } else {
            const std::size_t index = running.front().index;
            const std::size_t others = running.front().others;
            const expected_run& run = runs[index];
            current = run.name;
            const std::optional<run_result> r = unless_refused(
                [&] {
                    return harness::finish(running.front().started, path, run.input, options,
                                           "the program to exit");
                },
                others, at_once);
            running.pop_front();
            if (!r) {
                again.push_back(index);
            } else if (!judge(*r, run.out, exited(0), run.name, where)) {
                ++failed;
            }
        }
    }
}

} // namespace

void expect_outputs(const std::string& path, const std::vector<expected_run>& runs,
                    const run_options& options, call_site where) {
    for (const expected_run& run : runs) {
        if (std::holds_alternative<held_pipe>(run.input) ||
            std::holds_alternative<closed_input>(run.input) ||
            options.out != standard_output::collected) {
            throw std::invalid_argument(
                "a run of many takes a file or bytes as input, and has its output collected");
        }
    }
    std::string current;
    table_count count;
    try {
        if (std::optional<std::string> why = harness::why_runs_cannot_be_judged(path, false)) {
            skip_test(*why, where);
            return;
        }
        count = run_table(path, runs, options, where, current);
    } catch (const std::exception& e) {
        // A hang, which the message shows, or a harness that could not run it.
        ADD_FAILURE_AT(where.file, where.line)
            << (current.empty() ? "" : current + ": ") << e.what();
        return;
    }
    if (count.started < runs.size()) {
        ADD_FAILURE_AT(where.file, where.line)
            << "stopped after " << count.failed << " failing runs; " << runs.size() - count.started
            << " of " << runs.size() << " were not run";
    }
}

void expect_statuses(const std::string& path, const std::vector<status_case>& cases,
                     call_site where) {
    // The rows skipped for each reason, in the order the reasons came.
    std::vector<std::pair<std::string, std::string>> skipped;
    for (const status_case& c : cases) {
        run_options options;
        options.out = c.out;
        options.ignored_signals = c.ignored_signals;
        const std::optional<run_result> r = run_or_fail(path, c.input, options, c.name, where);
        if (!r) {
            break; // the rows skipped so far are still named
        }
        if (!r->skipped) {
            judge(*r, c.answer, c.status, c.name, where);
            continue;
        }
        const auto same = std::find_if(skipped.begin(), skipped.end(), [&](const auto& reason) {
            return reason.first == *r->skipped;
        });
        if (same == skipped.end()) {
            skipped.emplace_back(*r->skipped, c.name);
        } else {
            same->second += "; " + c.name;
        }
    }
    std::string why;
    for (const auto& [reason, rows] : skipped) {
        why.append(why.empty() ? "" : "\n").append(reason).append(", for the rows: ").append(rows);
    }
    if (!why.empty()) {
        skip_test(why, where);
    }
}
