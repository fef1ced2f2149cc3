// make_input random|max|two N: a turn_game input of N values on standard
// output. random: uniform over the 32-bit range; max: all 2147483647; two: all
// 2, written with ten characters like the maximum.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_input random|max|two N\n";
        return 2;
    }
    const std::string kind = argv[1];
    const long n = std::strtol(argv[2], nullptr, 10);
    if ((kind != "random" && kind != "max" && kind != "two") || n < 0 || n > INT32_MAX) {
        std::cerr << "usage: make_input random|max|two N\n";
        return 2;
    }
    std::ios::sync_with_stdio(false);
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
