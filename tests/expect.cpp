// SPDX-License-Identifier: MIT
// The expectations the tests call.
#include "harness.hpp"

#include "emulation.hpp"
#include "process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <sched.h>
#include <stdexcept>
#include <string_view>
#include <sys/resource.h>
#include <utility>

namespace {

// The verdict on one run; says whether it passed. A failure says which
// text is the program's and which the one expected.
bool judge(const run_result& r, const std::string& out, int status, const std::string& shown) {
    bool passed = true;
    const auto check = [&](const auto& got, const auto& wanted, const char* what) {
        if (got != wanted) {
            passed = false;
            ADD_FAILURE() << shown << "\n  " << what
                          << " of the program: " << testing::PrintToString(got) << "\n  " << what
                          << " expected:       " << testing::PrintToString(wanted);
        }
    };
    check(r.out, out, "standard output");
    check(r.err, std::string(), "standard error");
    check(r.status, status, "exit status");
    return passed;
}

// A run that cannot be judged here skips its test, unless skips are not
// expected, as in CI, where coverage must not go missing without a word.
void skip(const std::string& why) {
    const char* const fail_on_skip = std::getenv("FAIL_ON_SKIP");
    if (fail_on_skip != nullptr && std::string_view(fail_on_skip) == "1") {
        ADD_FAILURE() << "would skip, and FAIL_ON_SKIP=1: " << why;
    } else {
        GTEST_SKIP() << why;
    }
}

// As many programs at once as there are processors this test may run on,
// up to 32, and as the limit on open descriptors leaves room for: each
// running program holds four, and six while it starts.
std::size_t programs_at_once() {
    constexpr std::size_t most = 32;
    constexpr rlim_t harness_own = 16;
    constexpr rlim_t per_program = 6;
    std::size_t at_once = most;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        at_once = std::min(at_once, static_cast<std::size_t>(std::max(1, CPU_COUNT(&set))));
    }
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        const rlim_t room = files.rlim_cur > harness_own ? files.rlim_cur - harness_own : 0;
        at_once = std::min(at_once, static_cast<std::size_t>(room / per_program));
    }
    return std::max<std::size_t>(at_once, 1);
}

} // namespace

void expect_run(const std::string& path, const standard_input& input, const std::string& out,
                int status, const run_options& options) {
    const run_result r = run_program(path, input, options);
    if (r.skipped) {
        skip(*r.skipped);
        return;
    }
    judge(r, out, status, harness::describe(input));
}

void expect_output(const std::string& path, const standard_input& input, const std::string& out,
                   const run_options& options) {
    expect_run(path, input, out, 0, options);
}

void expect_outputs(const std::string& path, const std::vector<expected_run>& runs,
                    const run_options& options) {
    for (const expected_run& run : runs) {
        if (std::holds_alternative<typed_on_terminal>(run.input) ||
            std::holds_alternative<closed_input>(run.input) ||
            options.out == standard_output::closed) {
            throw std::invalid_argument("a run of many holds no terminal and no closed descriptor");
        }
    }
    constexpr std::size_t failures_to_stop_at = 10;
    const std::size_t at_once = programs_at_once();
    const std::vector<std::string> argv = harness::command_for(path, options.arguments);
    // Programs still running when this ends, by a throw too, are killed by
    // their owners here.
    std::deque<std::pair<std::size_t, harness::started>> running;
    std::size_t next = 0;
    std::size_t failed = 0;
    for (;;) {
        const bool more = next < runs.size() && failed < failures_to_stop_at;
        if (more && running.size() < at_once) {
            running.emplace_back(next, harness::launch(argv, runs[next].input, options));
            ++next;
        } else if (running.empty()) {
            break;
        } else {
            const expected_run& run = runs[running.front().first];
            const run_result r = harness::finish(running.front().second, path, run.input, options);
            running.pop_front();
            const std::string shown =
                (run.name.empty() ? "" : run.name + "; ") + harness::describe(run.input);
            if (!judge(r, run.out, 0, shown)) {
                ++failed;
            }
        }
    }
    if (next < runs.size()) {
        ADD_FAILURE() << "stopped after " << failed << " failing runs; " << runs.size() - next
                      << " of " << runs.size() << " were not run";
    }
}

void expect_read_failure(const std::string& path, const standard_input& input) {
    expect_run(path, input, "", 1);
}

void expect_hang_up_failure(const std::string& path, const std::string& typed) {
    expect_run(path, typed_on_terminal{typed}, "", 1);
}

void expect_gone_reader(const std::string& path, const std::string& input, signal_at sigpipe) {
    run_options widowed;
    widowed.out = standard_output::widowed_pipe;
    if (sigpipe == signal_at::ignored) {
        widowed.ignored_signals = {SIGPIPE};
    }
    expect_run(path, input, "", sigpipe == signal_at::ignored ? 1 : 128 + SIGPIPE, widowed);
}

void expect_ended_by_sighup(const std::string& path, const std::string& typed) {
    expect_run(path, typed_on_terminal{typed, SIGHUP}, "", 128 + SIGHUP);
}

void expect_sighup_ignored(const std::string& path, const std::string& typed,
                           const std::string& rest, const std::string& answer) {
    run_options options;
    options.ignored_signals = {SIGHUP};
    expect_run(path, typed_on_terminal{typed, SIGHUP, rest}, answer, 0, options);
}
