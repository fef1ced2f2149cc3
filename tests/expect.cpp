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
#include <utility>

namespace {

// The verdict on one run; says whether it passed.
bool judge(const run_result& r, const std::string& out, int status, const std::string& shown) {
    EXPECT_EQ(r.out, out) << shown;
    EXPECT_EQ(r.err, "") << shown;
    EXPECT_EQ(r.status, status) << shown;
    return r.out == out && r.err.empty() && r.status == status;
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

// As many programs at once as there are processors this test may run on.
std::size_t processors_allowed() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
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
            std::holds_alternative<closed_input>(run.input)) {
            throw std::invalid_argument("a run of many holds no terminal and no closed input");
        }
    }
    constexpr std::size_t failures_to_stop_at = 10;
    const std::size_t at_once = processors_allowed();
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

void expect_controlling_terminal_hang_up(const std::string& path, const std::string& typed,
                                         signal_at sighup) {
    run_options options;
    if (sighup == signal_at::ignored) {
        options.ignored_signals = {SIGHUP};
    }
    expect_run(path, typed_on_terminal{typed, true}, "",
               sighup == signal_at::ignored ? 1 : 128 + SIGHUP, options);
}
