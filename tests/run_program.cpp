// SPDX-License-Identifier: MIT
#include "run_program.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr unsigned time_limit_seconds = 30;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

int open_or_fail(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        fail(path);
    }
    return fd;
}

void write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno != EINTR) {
            fail("write");
        }
        done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

// Standard input, output and error are memory files rather than pipes: no
// loop has to feed and drain them while the program runs, and a program that
// stops reading early cannot raise SIGPIPE in the test.
int memory_file(const char* name) {
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) {
        fail("memfd_create");
    }
    return fd;
}

std::string contents(int fd) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()));
        if (n < 0 && errno != EINTR) {
            fail("pread");
        }
        if (n == 0) {
            return text;
        }
        text.append(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
}

bool has_exited(pid_t pid) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        fail("waitid");
    }
    return info.si_pid == pid;
}

// True once the program sleeps in a read of its standard input where the
// terminal waits for input (wait_woken): the text, typed before the program
// started, has all been taken. A hang-up then fails that read, as when a
// terminal goes away under a waiting program; a read begun after the hang-up
// would see the end of input instead, so the hang-up must wait for this.
bool waiting_on_terminal(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream call(proc + "/syscall");
    std::string number, fd;
    call >> number >> fd;
    std::ifstream wchan(proc + "/wchan");
    std::string where;
    wchan >> where;
    return number == std::to_string(SYS_read) && fd == "0x0" && where == "wait_woken";
}

std::string describe(const standard_input& input) {
    switch (input.from) {
    case standard_input::kind::bytes:
        return "input: " + testing::PrintToString(input.text);
    case standard_input::kind::path:
        return "standard input: " + input.text;
    case standard_input::kind::closed:
        return "standard input closed";
    case standard_input::kind::hung_up_terminal:
        return "terminal hung up after " + testing::PrintToString(input.text);
    }
    return "";
}

void expect_run(const std::string& path, const standard_input& input, const std::string& out,
                int status, const char* stdout_path = nullptr) {
    const run_result r = run_program(path, input, stdout_path);
    const std::string shown = describe(input);
    EXPECT_EQ(r.out, out) << shown;
    EXPECT_EQ(r.err, "") << shown;
    EXPECT_EQ(r.status, status) << shown;
}

} // namespace

run_result run_program(const std::string& path, const standard_input& input,
                       const char* stdout_path) {
    int in = -1;
    int terminal = -1;
    switch (input.from) {
    case standard_input::kind::bytes:
        in = memory_file("stdin");
        write_all(in, input.text);
        if (lseek(in, 0, SEEK_SET) != 0) {
            fail("lseek");
        }
        break;
    case standard_input::kind::path:
        in = open_or_fail(input.text, O_RDONLY);
        break;
    case standard_input::kind::closed:
        break;
    case standard_input::kind::hung_up_terminal:
        // Typed before the program starts, so that all of it is there to read.
        terminal = open_or_fail("/dev/ptmx", O_RDWR | O_NOCTTY);
        if (grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
            fail("unlockpt");
        }
        in = open_or_fail(ptsname(terminal), O_RDWR | O_NOCTTY);
        write_all(terminal, input.text);
        break;
    }
    const int out =
        stdout_path != nullptr ? open_or_fail(stdout_path, O_WRONLY) : memory_file("stdout");
    const int err = memory_file("stderr");

    const pid_t pid = fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        // The guard against a hang: the alarm outlasts exec, and its default
        // action ends the program.
        signal(SIGALRM, SIG_DFL);
        sigset_t alarm_only;
        sigemptyset(&alarm_only);
        sigaddset(&alarm_only, SIGALRM);
        sigprocmask(SIG_UNBLOCK, &alarm_only, nullptr);
        alarm(time_limit_seconds);
        if (in >= 0) {
            dup2(in, STDIN_FILENO);
        } else {
            close(STDIN_FILENO);
        }
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (in >= 0) {
        close(in);
    }
    if (terminal >= 0) {
        // Bounded by the alarm: a program that never waits is killed.
        while (!has_exited(pid) && !waiting_on_terminal(pid)) {
            usleep(1000);
        }
        close(terminal);
    }

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            fail("waitpid");
        }
    }
    run_result result;
    if (stdout_path == nullptr) {
        result.out = contents(out);
    }
    result.err = contents(err);
    close(out);
    close(err);
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.status = 128 + WTERMSIG(status);
        // Thrown, so that the test ends at its first hang.
        if (WTERMSIG(status) == SIGALRM) {
            throw std::runtime_error(path + " ran for more than " +
                                     std::to_string(time_limit_seconds) + " s and was killed; " +
                                     describe(input));
        }
    }
    return result;
}

void expect_output(const std::string& path, const standard_input& input, const std::string& out) {
    expect_run(path, input, out, 0);
}

void expect_status_on_full_disk(const std::string& path, const std::string& input, int status) {
    expect_run(path, input, "", status, "/dev/full");
}

void expect_read_failures(const std::string& path, const std::string& typed) {
    using kind = standard_input::kind;
    for (const standard_input& input :
         {standard_input(kind::path, "/"), standard_input(kind::closed, ""),
          standard_input(kind::hung_up_terminal, typed)}) {
        expect_run(path, input, "", 1);
    }
}
