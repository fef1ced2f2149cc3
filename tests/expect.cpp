// SPDX-License-Identifier: MIT
// The expectations the tests call.
#include "harness.hpp"

#include "process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <utility>
namespace {

// The verdict on one run; says whether it passed.
bool judge(const run_result& r, const std::string& shown, const std::string& out, int status) {
    EXPECT_EQ(r.out, out) << shown;
    EXPECT_EQ(r.err, "") << shown;
    EXPECT_EQ(r.status, status) << shown;
    return r.out == out && r.err.empty() && r.status == status;
}

void expect_run(const std::string& path, const standard_input& input, const std::string& out,
                int status, const run_limits& limits = {}) {
    const run_result r = run_program(path, input, limits);
    if (!r.skipped.empty()) {
        GTEST_SKIP() << r.skipped;
    }
    judge(r, harness::describe(input), out, status);
}

} // namespace

void expect_output(const std::string& path, const standard_input& input, const std::string& out,
                   const run_limits& limits) {
    expect_run(path, input, out, 0, limits);
}

void expect_outputs(const std::string& path, const std::vector<expected_run>& runs,
                    const run_limits& limits) {
    for (const expected_run& run : runs) {
        if (run.input.from == standard_input::kind::hung_up_terminal) {
            throw std::invalid_argument("a terminal run cannot share the harness's time");
        }
    }
    constexpr std::size_t failures_to_stop_at = 10;
    const std::size_t at_once =
        static_cast<std::size_t>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    std::deque<std::pair<std::size_t, harness::started>> running;
    std::size_t next = 0;
    std::size_t failed = 0;
    try {
        for (;;) {
            const bool more = next < runs.size() && failed < failures_to_stop_at;
            if (more && running.size() < at_once) {
                running.emplace_back(next, harness::launch(path, runs[next].input, limits));
                ++next;
            } else if (running.empty()) {
                break;
            } else {
                const auto [i, s] = running.front();
                running.pop_front();
                const expected_run& run = runs[i];
                const run_result r = harness::finish(path, s, run.input, limits);
                const std::string shown =
                    (run.name.empty() ? "" : run.name + "; ") + harness::describe(run.input);
                if (!judge(r, shown, run.out, 0)) {
                    ++failed;
                }
            }
        }
    } catch (...) {
        for (const auto& [i, s] : running) {
            harness::abandon(s);
        }
        throw;
    }
    if (next < runs.size()) {
        ADD_FAILURE() << "stopped after " << failed << " failing runs; " << runs.size() - next
                      << " of " << runs.size() << " were not run";
    }
}

void expect_status_on_full_disk(const std::string& path, const std::string& input, int status) {
    run_limits limits;
    limits.stdout_path = "/dev/full";
    expect_run(path, input, "", status, limits);
}

void expect_read_failures(const std::string& path) {
    using kind = standard_input::kind;
    for (const standard_input& input :
         {standard_input(kind::path, "/"), standard_input(kind::closed, "")}) {
        expect_run(path, input, "", 1);
    }
}

void expect_hang_up_failure(const std::string& path, const std::string& typed) {
    expect_run(path, {standard_input::kind::hung_up_terminal, typed}, "", 1);
}
