// SPDX-License-Identifier: MIT
// make_input random|max|two|blank N: a benchmark input on standard output.
// random, max, two: a turn_game input of N values, uniform over the 32-bit
// range, all 2147483647, or all 2 written with ten characters like the
// maximum. blank: N bytes of every kind of whitespace, then a die face.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

int main(int argc, char** argv) {
    const char* const usage = "usage: make_input random|max|two|blank N\n";
    if (argc != 3) {
        std::cerr << usage;
        return 2;
    }
    const std::string kind = argv[1];
    const long n = std::strtol(argv[2], nullptr, 10);
    if ((kind != "random" && kind != "max" && kind != "two" && kind != "blank") || n < 0 ||
        n > INT32_MAX) {
        std::cerr << usage;
        return 2;
    }
    std::ios::sync_with_stdio(false);
    if (kind == "blank") {
        const std::string whitespace = " \t\n\v\f\r";
        for (long i = 0; i < n; ++i) {
            std::cout << whitespace[static_cast<std::size_t>(i) % whitespace.size()];
        }
        std::cout << "o:o\n:o:\no:o\n";
        return std::cout.flush() ? 0 : 1;
    }
    std::mt19937 random(12345);
    std::cout << n << '\n';
    for (long i = 0; i < n; ++i) {
        if (kind == "random") {
            std::cout << static_cast<std::int32_t>(random());
        } else {
            std::cout << (kind == "max" ? "2147483647" : "0000000002");
        }
        std::cout << (i % 10 == 9 ? '\n' : ' ');
    }
    std::cout << '\n';
    return std::cout.flush() ? 0 : 1;
}
