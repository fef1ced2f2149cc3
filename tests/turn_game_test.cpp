// SPDX-License-Identifier: MIT
#include "harness.hpp"
#include "pages.hpp"
#include "paths.hpp"

#include <gtest/gtest.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <locale>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::string& program = paths::turn_game;

// Plays the game on the list itself: read with the same extraction, keep
// every value but 1, then take turns until no value above 2 is left. The
// turns that bring one value down to 2 are taken in one step, which the turn
// rule allows (the length does not change during them, so every one of them
// lowers that same value); it keeps values near the 32-bit limit playable.
std::string reference(const std::string& input) {
    std::istringstream in(input);
    std::int32_t count = 0;
    in >> count;
    std::int32_t last_value = 0;
    std::vector<std::int32_t> values;
    for (std::int32_t i = 0; i < count; ++i) {
        in >> last_value;
        if (last_value != 1) {
            values.push_back(last_value);
        }
    }
    std::uint32_t turns = 0;
    while (!values.empty()) {
        const std::size_t m = values.size();
        if (m % 2 == 0 && m != 2) {
            values.pop_back();
            ++turns;
            continue;
        }
        std::size_t i = 0;
        while (i < m && values[i] <= 2) {
            ++i;
        }
        if (i == m) {
            return (m + turns) % 2 != 0 ? "First\n" : "Second\n";
        }
        turns += static_cast<std::uint32_t>(values[i] - 2);
        values[i] = 2;
    }
    return "";
}

struct game_case {
    const char* input;
    const char* answer;
};

const game_case small_games[] = {
    {"3 2 2 2", "First\n"},
    {"2 2 2", "Second\n"},
    {"2 5 2", "First\n"},
    {"2 2 5", "First\n"},
    {"1 3", "Second\n"},
    {"4 9 9 9 9", "First\n"},
    {"4 2 2 2 9", "Second\n"},
    {"4 2 2 2 8", "Second\n"},
    {"4 3 3 3 -1", "First\n"},
    {"6 3 2 2 2 2 4", "First\n"},
    {"1 1", ""},
    {"4 1 1 1 1", ""},
    {"0 5 5", ""},
    {"-3 5 5", ""},
    {"3 1 1 5", "Second\n"},
    {"5 1 9 9 9 9", "First\n"},
    {"3 0 -7 2", "First\n"},
    {"3 5", "Second\n"},
    {"3 abc", "First\n"},
    {"3", "First\n"},
    {"2 1", ""},
    {"3 -2147483649 7", "First\n"},
    {"3 5abc", "Second\n"},
    {"2 0x10", "Second\n"},
    {"3 +5 -0 007", "First\n"},
    {"2 - 7", "Second\n"},
    {"2 5-3 9", "First\n"}, // 5, then -3
    {"abc 5", ""},
    {"", ""},
    {" \t\r\n\v\f", ""},
    {"-2147483649 5", ""},
    {"\r\n3\v2\f2\t2\r\n", "First\n"},
    {"2 5 2 9 9 9", "First\n"},
    {"5 3 3 3 3 1", "First\n"},   // the removal takes the last 3, not the dropped 1
    {"1 2147483648", "Second\n"}, // held at 2147483647: 2147483645 turns
};

template <std::size_t n> std::vector<expected_run> runs_of(const game_case (&cases)[n]) {
    std::vector<expected_run> runs;
    for (const game_case& c : cases) {
        runs.push_back({"", c.input, c.answer});
    }
    return runs;
}

TEST(TurnGame, Cases) {
    expect_outputs(program, runs_of(small_games));
}

// The reference itself must give the known answers, or the comparison below
// would prove nothing.
TEST(TurnGame, ReferenceAgreesWithTheCases) {
    for (const game_case& c : small_games) {
        EXPECT_EQ(reference(c.input), c.answer) << testing::PrintToString(c.input);
    }
}

// Too long to play turn by turn; each answer follows from the parity of the
// kept length plus the sum of v - 2 over the values above 2 that stay. The
// answer costs a few milliseconds. A turn_game that reads on through the
// 2^31 values that a failed read leaves took 105 to 108 s of processor time
// here, with either C++ library, so a second tells the two apart.
TEST(TurnGame, AnswersAtOnceWhatTakesTooLongToPlay) {
    const game_case cases[] = {
        // 1 value, 2147483645 turns: even.
        {"1 2147483647", "Second\n"},
        // 2 values, 2147483645 + 2147483644 turns: odd.
        {"2 2147483647 2147483646", "First\n"},
        // 3 values, 3 * 2147483645 turns: even.
        {"3 2147483647 2147483647 2147483647", "Second\n"},
        // The last of 4 is removed: 3 values, 1 + 3 * 2147483645 turns: odd.
        {"4 2147483647 2147483647 2147483647 2147483647", "First\n"},
        // 2147483647 fives: odd length, 3 * 2147483647 turns: even.
        {"2147483647 5", "Second\n"},
        // One 3, then 2147483645 sevens; one seven is removed:
        // 2147483645 values, 1 + 1 + 5 * 2147483644 turns: odd.
        {"2147483646 3 7", "First\n"},
        // 2147483646 nines, one removed: 2147483645 values,
        // 1 + 7 * 2147483645 turns: odd.
        {"2147483646 9", "First\n"},
        // Two nines and 2147483644 zeros, a zero removed: 2147483645 values,
        // 1 + 14 turns: even.
        {"2147483646 9 9 x", "Second\n"},
        // A 4 and 2147483646 zeros: 2147483647 values, 2 turns: odd.
        {"2147483647 4 x", "First\n"},
        // A 2, then 1s dropped: 1 value, no turn.
        {"2147483647 2 1", "First\n"},
        {"2147483647 1", ""},
        // The count is held at 2147483647 and every value read is 0.
        {"2147483648", "First\n"},
        {"2147483648 9 9", "First\n"},
        {"99999999999999999999999 3", "First\n"},
    };
    run_options one_second;
    one_second.cpu_time = std::chrono::seconds(1);
    expect_outputs(program, runs_of(cases), one_second);
}

// No list is kept, so 4,194,304 values, which a list of 32-bit values holds
// in 16 MiB, must not raise the peak memory over that of a short game by
// more than 4 MiB, which allows for what the system lends a process. Here a
// turn_game that kept them in a std::vector raised it by 16.0 MiB natively,
// 16.1 MiB under qemu for arm64 and 36.3 MiB under the sanitizers, and this
// one by 0.25 MiB at most. The values are given in pieces of 64 KiB, so
// that the harness's own memory, which a forked child starts with, stays the
// same for both runs.
TEST(TurnGame, MemoryStaysFlatOnALongList) {
    constexpr std::size_t per_piece = 32768;
    constexpr std::size_t pieces = 128;
    std::string piece;
    for (std::size_t i = 0; i < per_piece; ++i) {
        piece += " 2";
    }
    // Twos, an even number of them: the first turn removes the last, and no
    // turn follows, so that a program that plays the turns on a list it
    // keeps is not slow as well; length plus turns is even.
    const repeated_input twos{
        .head = std::to_string(per_piece * pieces), .piece = piece, .times = pieces};
    expect_flat_memory(program, {"a short game", "4 9 9 9 9", "First\n"},
                       {"the long list", twos, "Second\n"}, 4096);
}

// Every exit status that the README and the man page give, each way it
// comes but one: a hang-up's failed read with SIGHUP ignored, since a pipe
// cannot fail a read that waits; the rows of a failed read and of SIGHUP
// ignored each show half of it. A row on a held pipe also shows that the
// answer comes without waiting for the end of input, which a terminal
// never sends on its own, and that nothing after the last value is read.
// Each case names the row of the README's table that it stands for; the
// rows of the table and the items of the man page's EXIT STATUS must give
// the cases' statuses (tests/pages.hpp).
TEST(TurnGame, ExitStatuses) {
    // The first rows answer in full each input whose answer a later row
    // loses, so that the later row's name holds, and a program that leaves
    // the write of that answer unchecked fails it.
    const std::string first = "2 5 2\n";
    const std::string second = "2 2 2\n";
    const std::string none = "1 1\n";
    using out = standard_output;
    const std::vector<status_case> cases = {
        {.name = "First, with the writer open",
         .input = held_pipe{.text = first},
         .answer = "First\n",
         .readme_row = "answer was written"},
        {.name = "Second, with the writer open",
         .input = held_pipe{.text = second},
         .answer = "Second\n",
         .readme_row = "answer was written"},
        {.name = "no answer, with the writer open",
         .input = held_pipe{.text = none},
         .readme_row = "no value was kept"},
        {.name = "a directory as input",
         .input = input_file{"/"},
         .status = exited(1),
         .readme_row = "could not be read"},
        {.name = "input closed",
         .input = closed_input{},
         .status = exited(1),
         .readme_row = "could not be read"},
        {.name = "a read fails at the count",
         .input = held_pipe{.reads_fail = true},
         .status = exited(1),
         .readme_row = "could not be read"},
        {.name = "a read fails among the values",
         .input = held_pipe{.text = "5 3\n", .reads_fail = true},
         .status = exited(1),
         .readme_row = "could not be read"},
        {.name = "First lost to a full disk",
         .input = first,
         .out = out::full_disk,
         .status = exited(1),
         .readme_row = "could not be written"},
        {.name = "Second lost to a full disk",
         .input = second,
         .out = out::full_disk,
         .status = exited(1),
         .readme_row = "could not be written"},
        {.name = "no answer to a full disk",
         .input = none,
         .out = out::full_disk,
         .readme_row = "no value was kept"},
        {.name = "First lost to a closed output",
         .input = first,
         .out = out::closed,
         .status = exited(1),
         .readme_row = "could not be written"},
        {.name = "Second lost to a closed output",
         .input = second,
         .out = out::closed,
         .status = exited(1),
         .readme_row = "could not be written"},
        {.name = "no answer to a closed output",
         .input = none,
         .out = out::closed,
         .readme_row = "no value was kept"},
        {.name = "First to a gone reader",
         .input = first,
         .out = out::gone_reader,
         .status = killed_by(SIGPIPE),
         .readme_row = "reader has already gone"},
        {.name = "Second to a gone reader",
         .input = second,
         .out = out::gone_reader,
         .status = killed_by(SIGPIPE),
         .readme_row = "reader has already gone"},
        {.name = "no answer to a gone reader",
         .input = none,
         .out = out::gone_reader,
         .readme_row = "no value was kept"},
        {.name = "First to a gone reader, SIGPIPE ignored",
         .input = first,
         .out = out::gone_reader,
         .ignored_signals = {SIGPIPE},
         .status = exited(1),
         .readme_row = "could not be written"},
        {.name = "Second to a gone reader, SIGPIPE ignored",
         .input = second,
         .out = out::gone_reader,
         .ignored_signals = {SIGPIPE},
         .status = exited(1),
         .readme_row = "could not be written"},
        {.name = "SIGHUP while it waits for a value",
         .input = held_pipe{.text = "5 3\n", .signal = SIGHUP},
         .status = killed_by(SIGHUP),
         .readme_row = "SIGHUP came"},
        {.name = "SIGHUP ignored, then the other values",
         .input = held_pipe{.text = "5 3\n", .signal = SIGHUP, .rest = "3 3 3 3\n"},
         .ignored_signals = {SIGHUP},
         .answer = "Second\n",
         .readme_row = "answer was written"},
    };
    expect_statuses(program, cases);
    pages::expect_readme_statuses(paths::readme, "turn_game", cases);
    pages::expect_man_statuses(paths::turn_game_man, cases);
}

// Arguments are ignored: options, a dash, a file's name and an empty one.
TEST(TurnGame, ArgumentsAreIgnored) {
    run_options with_arguments;
    with_arguments.arguments = {"--help", "-", "-v", "samples/x.txt", ""};
    expect_run(program, "4 9 9 9 9", "First\n", exited(0), with_arguments);
}

// LOCPATH set to path while it lives, then put back as it was, on every
// way out of its scope.
class locpath_set {
public:
    explicit locpath_set(const std::string& path) {
        if (const char* const before = std::getenv("LOCPATH")) {
            saved_ = before;
        }
        setenv("LOCPATH", path.c_str(), 1);
    }
    locpath_set(const locpath_set&) = delete;
    locpath_set& operator=(const locpath_set&) = delete;
    locpath_set(locpath_set&&) = delete;
    locpath_set& operator=(locpath_set&&) = delete;
    ~locpath_set() {
        if (saved_) {
            setenv("LOCPATH", saved_->c_str(), 1);
        } else {
            unsetenv("LOCPATH");
        }
    }

private:
    std::optional<std::string> saved_;
};

// Why reading by en_US.UTF-8, as the build made it, would not take
// "1,000" for 1000 here, if it would not: a C library that cannot load it.
// glibc looks a locale up in LOCPATH, which is set for the look-up alone.
std::optional<std::string> why_digits_are_not_grouped() {
#ifdef __SANITIZE_ADDRESS__
    // glibc 2.36 leaks its copy of LOCPATH as it loads a locale by it.
    const __lsan::ScopedDisabler glibc_leaks;
#endif
    std::optional<std::string> why;
    try {
        const locpath_set lent(paths::locales);
        std::istringstream in("1,000");
        in.imbue(std::locale("en_US.UTF-8"));
        int value = 0;
        in >> value;
        if (value != 1000) {
            why = "reads 1,000 as " + std::to_string(value);
        }
    } catch (const std::runtime_error& e) {
        why = std::string("cannot be loaded: ") + e.what();
    }
    if (why) {
        why = "en_US.UTF-8 of " + paths::locales + " " + *why;
    }
    return why;
}

// Numbers are read as in the C locale, whatever the user's: a program that
// read by en_US.UTF-8 would take 1000 for "1,000" and answer First.
TEST(TurnGame, ReadsNumbersAsTheCLocaleDoesUnderEnUS) {
    if (const std::optional<std::string> why = why_digits_are_not_grouped()) {
        skip_test(*why);
        return;
    }
    run_options grouping;
    grouping.environment = {"LOCPATH=" + paths::locales, "LC_ALL=en_US.UTF-8"};
    expect_run(program, "3 1,000 1 1", "Second\n", exited(0), grouping);
}

const char* const whitespace[] = {" ", "\t", "\n", "\v", "\f", "\r", "\r\n", "  "};

std::string pick(std::mt19937& random, const std::vector<std::string>& pool) {
    return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random)];
}

std::string join(std::mt19937& random, const std::vector<std::string>& tokens) {
    std::uniform_int_distribution<std::size_t> space(0, std::size(whitespace) - 1);
    std::string text = random() % 4 == 0 ? whitespace[space(random)] : "";
    for (const std::string& token : tokens) {
        text += token;
        text += whitespace[space(random)];
    }
    return text;
}

// Short lists of small values, the count sometimes off from the values given.
std::string well_formed(std::mt19937& random) {
    const int n = std::uniform_int_distribution<int>(0, 12)(random);
    std::uniform_int_distribution<int> value(-5, 12);
    std::vector<std::string> tokens;
    const int off = random() % 4 == 0 ? std::uniform_int_distribution<int>(-3, 3)(random) : 0;
    tokens.push_back(std::to_string(n + off));
    for (int i = 0; i < n; ++i) {
        tokens.push_back(std::to_string(random() % 3 == 0 ? 1 : value(random)));
    }
    return join(random, tokens);
}

// Tokens the extraction must treat exactly as the reference's stream does.
std::string malformed(std::mt19937& random) {
    static const std::vector<std::string> counts = {"0",           "1", "2",  "3",  "4",  "5",
                                                    "6",           "7", "+4", "05", "-0", "-1",
                                                    "-2147483649", "x", "+",  "-",  "3x", "4-2"};
    static const std::vector<std::string> values = {"1",           "1",
                                                    "2",           "3",
                                                    "4",           "7",
                                                    "0",           "-4",
                                                    "abc",         "5abc",
                                                    "5-3",         "-",
                                                    "+",           "+7",
                                                    "-0",          "007",
                                                    "0x10",        "2147483647",
                                                    "2147483648",  "-2147483648",
                                                    "-2147483649", "99999999999999999999",
                                                    "3.5",         "1e3"};
    const int n = std::uniform_int_distribution<int>(0, 8)(random);
    std::vector<std::string> tokens{pick(random, counts)};
    for (int i = 0; i < n; ++i) {
        tokens.push_back(pick(random, values));
    }
    std::string text = join(random, tokens);
    if (random() % 3 == 0) {
        text.resize(std::uniform_int_distribution<std::size_t>(0, text.size())(random));
    }
    return text;
}

// Every list of up to three values of the kinds that the turns tell apart:
// 1, which is dropped; -1, kept and never lowered; 3 and 4, lowered an odd
// and an even number of times. Each is given with a count of one less than
// its length, which leaves its last value unread, of its length, and of one
// to three more, which repeat its last value, as a read at the end of input
// leaves it; so 0 to 6 values are kept, and the removal is played at 4 and
// 6 but not at 2 or 5, its value read or repeated, or followed by 1s.
std::vector<std::string> every_short_list() {
    const char* const kinds[] = {"1", "-1", "3", "4"};
    std::vector<std::vector<const char*>> lists{{}};
    for (std::size_t begin = 0; lists.back().size() < 3;) {
        const std::size_t end = lists.size();
        for (std::size_t i = begin; i < end; ++i) {
            for (const char* kind : kinds) {
                lists.push_back(lists[i]);
                lists.back().push_back(kind);
            }
        }
        begin = end;
    }
    std::vector<std::string> inputs;
    for (const std::vector<const char*>& list : lists) {
        for (int more = -1; more <= 3; ++more) {
            std::string input = std::to_string(static_cast<int>(list.size()) + more);
            for (const char* value : list) {
                input.append(" ").append(value);
            }
            inputs.push_back(input + "\n");
        }
    }
    return inputs;
}

// Of 725 runs, so last, here and in ctest's order. Beyond the short lists,
// random ones: longer, of more values, with other whitespace, and with
// tokens that the extraction must read as the reference's stream does.
TEST(TurnGame, AgreesWithPlayingTheTurns) {
    std::vector<expected_run> runs;
    for (const std::string& input : every_short_list()) {
        runs.push_back({"", input, reference(input)});
    }
    std::mt19937 random(20261220);
    for (int i = 0; i < 300; ++i) {
        const std::string input = i % 2 == 0 ? well_formed(random) : malformed(random);
        runs.push_back({"", input, reference(input)});
    }
    expect_outputs(program, runs);
}

} // namespace
