// SPDX-License-Identifier: MIT
#include <cstdint>
#include <cstdio>
#include <iostream>

// Each turn either removes the last value (only ever the first turn, and only
// when an even number of at least four values was kept) or takes one from the
// first value above 2; play ends when no value is above 2. So the turns are the
// removal, if any, plus the sum of v - 2 over the values above 2 that stay,
// and the final length is the kept length less the removal: length plus turns
// is the kept length plus that sum. Only its parity decides, so no list is
// kept and no turn is played.
int main() {
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);

    std::int32_t count = 0;
    std::cin >> count;

    std::int32_t last_value = 0;
    std::int64_t kept = 0;      // values other than 1
    std::int32_t last_kept = 0; // the value a first-turn removal would take
    bool odd_excess = false;    // parity of the sum of v - 2 over kept values above 2

    std::int32_t done = 0;
    while (done < count) {
        // Once a read fails, every later one fails too and leaves last_value
        // as it is, so the rest of the count repeats it.
        const bool read = static_cast<bool>(std::cin >> last_value);
        const std::int32_t times = read ? 1 : count - done;
        done += times;
        if (last_value == 1) {
            continue;
        }
        kept += times;
        last_kept = last_value;
        if (last_value > 2 && last_value % 2 != 0 && times % 2 != 0) {
            odd_excess = !odd_excess;
        }
    }

    // A failed read ends the reading, and its error stays recorded, even
    // where a later read would succeed (EAGAIN on a non-blocking pipe), so
    // this catches a failure at the count or at any value; the values read
    // so far are not the puzzle that was asked. libstdc++ reports the error
    // as a bad stream; libc++ reads through stdin, which keeps it as the
    // error indicator and tells the stream only of an end.
    if (std::cin.bad() || std::ferror(stdin) != 0) {
        return 1;
    }
    if (kept == 0) {
        return 0;
    }
    // The first turn's removal takes the last kept value out of the sum.
    if (kept % 2 == 0 && kept >= 4 && last_kept > 2 && last_kept % 2 != 0) {
        odd_excess = !odd_excess;
    }
    const bool first = (kept % 2 != 0) != odd_excess;
    std::cout << (first ? "First\n" : "Second\n");

    // A lost answer must not look like success.
    std::cout.flush();
    return std::cout ? 0 : 1;
}
