// SPDX-License-Identifier: MIT
// Started by the harness without standard input and output, as the
// programs are: built with their C++ library, which it loads and starts,
// and set up as they are before their first read. Exits with the number of
// the two that it then finds open. One is open only where the loader, or a
// library that it loads into every program, opened a file as the program
// started (on its first malloc, say), which took the free number.
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

int main() {
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    const bool input_open = fcntl(STDIN_FILENO, F_GETFD) != -1;
    const bool output_open = fcntl(STDOUT_FILENO, F_GETFD) != -1;
    return static_cast<int>(input_open) + static_cast<int>(output_open);
}
