// SPDX-License-Identifier: MIT
#include "terminal.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/ioctl.h>

namespace harness {

namespace {

// How long a program on a terminal may take to answer by itself where the
// system does not show whether it is waiting.
constexpr useconds_t blind_wait_microseconds = 2000000;

// Bytes typed on the terminal that no read has taken yet. In canonical mode
// only whole lines count, hence the line end that typed text must have.
int unread(int terminal) {
    int bytes = 0;
    if (ioctl(terminal, TIOCINQ, &bytes) != 0) {
        fail("ioctl TIOCINQ");
    }
    return bytes;
}

// The first line of a /proc file, or the error that reading it gave.
bool read_line(const std::string& file, std::string& line, int& error) {
    errno = 0;
    std::ifstream in(file);
    if (in && std::getline(in, line)) {
        return true;
    }
    error = errno != 0 ? errno : EIO;
    return false;
}

// A process blocked in a system call shows its number and arguments in
// /proc/<pid>/syscall, and "running" while it runs. The number is the
// kernel's own: under qemu-user it is the host's, not the SYS_read this
// harness was compiled with. So it is learnt from a child of the harness,
// started as the program is, blocked in a read of its standard input; the
// line then begins "<number> 0x0 ". Empty, with why set, where the file does
// not show that.
std::string probe_read_of_stdin(std::string& why) {
    int empty[2];
    if (pipe2(empty, O_CLOEXEC) != 0) {
        fail("pipe2");
    }
    const pid_t pid = fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        alarm(time_limit_seconds);
        char byte = 0;
        if (dup2(empty[0], STDIN_FILENO) >= 0) {
            (void)!read(STDIN_FILENO, &byte, 1);
        }
        _exit(0);
    }
    close(empty[0]);
    const std::string file = "/proc/" + std::to_string(pid) + "/syscall";
    std::string line;
    int error = 0;
    bool readable = true;
    std::size_t number_end = 0;
    // A number (-1 is no call at all), then descriptor 0.
    const bool blocked = poll_until(
        [&] {
            readable = read_line(file, line, error);
            number_end = line.find(' ');
            return !readable ||
                   (number_end != 0 && number_end != std::string::npos &&
                    line.compare(0, 1, "-") != 0 && line.compare(number_end, 5, " 0x0 ") == 0);
        },
        blind_wait_microseconds);
    kill(pid, SIGKILL);
    close(empty[1]);
    reap(pid);
    if (!readable) {
        why = file + ": " + std::strerror(error);
        return "";
    }
    if (!blocked) {
        why = file + " did not show a process blocked in a read of its standard input; it read " +
              testing::PrintToString(line);
        return "";
    }
    return line.substr(0, number_end + 5);
}

// What /proc/<pid>/syscall begins with while a process is blocked in a read
// of its standard input, learnt once; empty, with why set, if it cannot be.
const std::string& read_of_stdin(std::string& why) {
    static std::string reason;
    static const std::string prefix = probe_read_of_stdin(reason);
    why = reason;
    return prefix;
}

} // namespace

int open_terminal(const std::string& typed, int& terminal) {
    if (typed.empty() || typed.back() != '\n') {
        throw std::invalid_argument("typed text must end in a line end");
    }
    terminal = open_or_fail("/dev/ptmx", O_RDWR | O_NOCTTY);
    if (grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
        fail("unlockpt");
    }
    const int in = open_or_fail(ptsname(terminal), O_RDWR | O_NOCTTY);
    // Typed before the program starts, and waited for until the terminal
    // holds all of it, so that it is all there to read.
    write_all(terminal, typed);
    const int size = static_cast<int>(typed.size());
    if (!poll_until([&] { return unread(in) == size; }, time_limit_seconds * 1000000U)) {
        throw std::runtime_error("the terminal took in " + std::to_string(unread(in)) + " of " +
                                 std::to_string(size) + " typed bytes");
    }
    return in;
}

// Hangs up the terminal once the program waits for more than was typed: it
// is blocked in a read of its standard input with every typed byte taken. A
// hang-up then fails the read already waiting, while a read begun after it
// would see the end of input instead. Says what it waited for, for a guard
// that fires, or why the run cannot be judged.
void hang_up_when_waiting(const started& s, std::string& waiting_for, std::string& skipped) {
    // Read only now that the program itself runs, since exec can make a
    // process unreadable (a program that is not dumpable).
    const std::string syscall_file = "/proc/" + std::to_string(s.pid) + "/syscall";
    std::string seen;
    int error = 0;
    std::string why;
    const std::string& blocked_in_read = read_of_stdin(why);
    if (blocked_in_read.empty() || !read_line(syscall_file, seen, error)) {
        if (why.empty()) {
            why = syscall_file + ": " + std::strerror(error);
        }
        if (!poll_until([&] { return has_exited(s.pid); }, blind_wait_microseconds)) {
            kill(s.pid, SIGKILL);
            skipped = "cannot tell when the program waits on its terminal: " + why;
        }
    } else {
        for (;;) {
            std::string now;
            const bool readable = read_line(syscall_file, now, error);
            // What a process shows once it has ended says nothing of how it ran.
            if (has_exited(s.pid)) {
                break;
            }
            seen = readable ? now : "unreadable: " + std::string(std::strerror(error));
            if (seen.compare(0, blocked_in_read.size(), blocked_in_read) == 0 &&
                unread(s.in) == 0) {
                break;
            }
            usleep(poll_microseconds);
        }
        waiting_for = "the program to block in a read of its terminal with every typed byte "
                      "taken, to hang up; last seen while it ran, in " +
                      syscall_file + ": " + testing::PrintToString(seen) +
                      " (a read of standard input begins " +
                      testing::PrintToString(blocked_in_read) + "), " +
                      std::to_string(unread(s.in)) + " bytes unread";
    }
    close(s.terminal);
}

} // namespace harness
