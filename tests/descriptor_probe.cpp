// SPDX-License-Identifier: MIT
// Started by the harness without standard input and output, as the
// programs are: built with their C++ library, which it loads and starts,
// set up as they are, and making a first read as they do. Exits with the
// number of the two that it then finds open, and names each on standard
// error. One is open only where the loader, or a library that it loads
// into every program, opened a file as the program started or first read
// (on its first malloc, say, which with libc++ comes at the first read),
// which took the free number.
#include <array>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

bool is_open(int fd, const char* name) {
    if (fcntl(fd, F_GETFD) == -1) {
        return false;
    }
    std::array<char, 4096> target{};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), target.data(), target.size() - 1);
    (void)std::fprintf(stderr, "%s open as %s\n", length > 0 ? target.data() : "a file", name);
    return true;
}

} // namespace

int main() {
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    // Fails on a closed descriptor; reads a file that took its number.
    char first = 0;
    std::cin >> first;
    const bool input_open = is_open(STDIN_FILENO, "standard input");
    const bool output_open = is_open(STDOUT_FILENO, "standard output");
    return static_cast<int>(input_open) + static_cast<int>(output_open);
}
