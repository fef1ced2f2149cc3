// SPDX-License-Identifier: MIT
#include <array>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <string>

// One known face: its drawing, top row first, and its value.
struct dice {
    std::array<std::string, 3> rows;
    std::uint16_t value;
};

int main() {
    // With libstdc++, unsynchronised streams read the descriptor in blocks
    // and skip whitespace in their own buffer, with no stdio call for each
    // character; libc++ reads through stdio either way.
    std::ios::sync_with_stdio(false);

    const std::array<dice, 9> face_table{{
        {{":::", ":o:", ":::"}, 1},
        {{"o::", ":::", "::o"}, 2},
        {{"::o", ":::", "o::"}, 2},
        {{"o::", ":o:", "::o"}, 3},
        {{"::o", ":o:", "o::"}, 3},
        {{"o:o", ":::", "o:o"}, 4},
        {{"o:o", ":o:", "o:o"}, 5},
        {{"ooo", ":::", "ooo"}, 6},
        {{"o:o", "o:o", "o:o"}, 6},
    }};

    // A row longer than three characters matches nothing, so keeping one more
    // character than a row tells such a token apart without holding it whole.
    constexpr int kept = 4;
    std::array<std::string, 3> input_rows;
    std::cin >> std::setw(kept) >> input_rows[0] >> std::setw(kept) >> input_rows[1] >>
        std::setw(kept) >> input_rows[2];
    // Rows cut short by a read error are not a drawing to judge. libstdc++
    // reports the error as a bad stream; libc++ reads through stdin, which
    // keeps it as the error indicator and tells the stream only of an end.
    if (std::cin.bad() || std::ferror(stdin) != 0) {
        return 1;
    }

    bool matched = false;
    for (const dice& face : face_table) {
        if (face.rows == input_rows) {
            std::cout << face.value << '\n';
            matched = true;
            break;
        }
    }
    if (!matched) {
        std::cout << "unknown\n";
    }

    // A lost answer must not look like success.
    std::cout.flush();
    return std::cout ? 0 : 1;
}
