// SPDX-License-Identifier: MIT
// Started by the harness as a program under test is, with standard input or
// output closed: says, in its exit code, which of the two it finds open as
// main begins, 1 for standard input and 2 for standard output. One it was
// started without is open only if something that the loader loads into
// every program opened a file as it started, and took the free number.
#include <fcntl.h>
#include <unistd.h>

int main() {
    int open_ones = 0;
    if (fcntl(STDIN_FILENO, F_GETFD) != -1) {
        open_ones |= 1;
    }
    if (fcntl(STDOUT_FILENO, F_GETFD) != -1) {
        open_ones |= 2;
    }
    return open_ones;
}
