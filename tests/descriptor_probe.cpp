// SPDX-License-Identifier: MIT
// Started by the harness without standard input and output: exits with the
// number of the two that it finds open as main begins. One is open only
// where the loader, or a library that it loads into every program, opened
// a file as the program started, which took the free number.
#include <fcntl.h>
#include <unistd.h>

int main() {
    const bool input_open = fcntl(STDIN_FILENO, F_GETFD) != -1;
    const bool output_open = fcntl(STDOUT_FILENO, F_GETFD) != -1;
    return static_cast<int>(input_open) + static_cast<int>(output_open);
}
