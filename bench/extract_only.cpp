// SPDX-License-Identifier: MIT
// turn_game's extractions on a well-formed input, with the same stream
// settings, and the values' XOR printed: the floor that turn_game is
// measured against.
#include <cstdint>
#include <iostream>

int main() {
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);

    std::int32_t count = 0;
    std::cin >> count;
    std::int32_t last_value = 0;
    std::uint32_t mix = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        std::cin >> last_value;
        mix ^= static_cast<std::uint32_t>(last_value);
    }
    std::cout << mix << '\n';
    return 0;
}
