// SPDX-License-Identifier: MIT
#include "process.hpp"

#include "emulation.hpp"
#include "terminal.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

namespace harness {

namespace {

// A harness started without standard input, output or error would hand
// that number to the next file it opens; a dup2 of it onto itself then keeps
// close-on-exec, and the program would start without it. Filling the gaps
// with /dev/null keeps every file the runner opens above them.
void fill_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF &&
            open("/dev/null", O_RDWR) < 0) { // takes the lowest free number, fd
            fail("/dev/null");
        }
    }
}

// Started with SIGCHLD ignored, the harness would have its children reaped
// for it, and could never learn how they ended.
void collect_children() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGCHLD, &action, nullptr) != 0) {
        fail("sigaction");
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

// The program's side of the fork: a fresh signal state, the limits, its
// three files, and the program. A failure is reported through report as an
// errno value, since nothing else is safe to do here.
[[noreturn]] void start(char* const* argv, int in, int out, int err, int report,
                        const run_limits& limits) {
    for (int sig = 1; sig < NSIG; ++sig) {
        signal(sig, SIG_DFL); // fails harmlessly for SIGKILL, SIGSTOP and unused numbers
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit no_core{0, 0}; // a program killed for its time leaves no core file
    bool ok = setrlimit(RLIMIT_CORE, &no_core) == 0;
    if (ok && limits.cpu_seconds != 0) {
        rlimit cpu{};
        ok = getrlimit(RLIMIT_CPU, &cpu) == 0;
        // SIGXCPU at the soft limit, SIGKILL a second later.
        cpu.rlim_cur = limits.cpu_seconds;
        if (cpu.rlim_max == RLIM_INFINITY || cpu.rlim_max > cpu.rlim_cur + 1) {
            cpu.rlim_max = cpu.rlim_cur + 1;
        }
        ok = ok && setrlimit(RLIMIT_CPU, &cpu) == 0;
    }
    // The alarm outlasts exec; its default action ends the program.
    alarm(time_limit_seconds);
    // Every descriptor given here is above 2, so dup2 always makes a copy,
    // and the copy is open across exec.
    if (ok) {
        ok = (in >= 0 ? dup2(in, STDIN_FILENO) >= 0 : close(STDIN_FILENO) == 0) &&
             dup2(out, STDOUT_FILENO) >= 0 && dup2(err, STDERR_FILENO) >= 0;
    }
    if (ok) {
        execvp(argv[0], argv);
    }
    const int error = errno;
    (void)!write(report, &error, sizeof error);
    _exit(127);
}

// The descriptor to give the program as standard input, -1 for none.
int open_input(const standard_input& input, int& terminal) {
    switch (input.from) {
    case standard_input::kind::bytes: {
        const int in = memory_file("stdin");
        write_all(in, input.text);
        if (lseek(in, 0, SEEK_SET) != 0) {
            fail("lseek");
        }
        return in;
    }
    case standard_input::kind::path:
        return open_or_fail(input.text, O_RDONLY);
    case standard_input::kind::closed:
        return -1;
    case standard_input::kind::hung_up_terminal:
        return open_terminal(input.text, terminal);
    }
    return -1;
}

} // namespace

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

bool has_exited(pid_t pid) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        fail("waitid");
    }
    return info.si_pid == pid;
}

void reap(pid_t pid) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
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
        return "typed on a terminal: " + testing::PrintToString(input.text);
    }
    return "";
}

void abandon(const started& s) {
    kill(s.pid, SIGKILL);
    reap(s.pid);
    for (const int fd : {s.in, s.terminal, s.out, s.err}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

started launch(const std::string& path, const standard_input& input, const run_limits& limits) {
    fill_standard_descriptors();
    collect_children();

    started s;
    s.in = open_input(input, s.terminal);
    s.out = limits.stdout_path != nullptr ? open_or_fail(limits.stdout_path, O_WRONLY)
                                          : memory_file("stdout");
    s.err = memory_file("stderr");
    std::vector<std::string> words = emulator;
    words.push_back(path);
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // Closed by a successful exec; otherwise it carries the exec's errno.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        fail("pipe2");
    }

    s.pid = fork();
    if (s.pid < 0) {
        fail("fork");
    }
    if (s.pid == 0) {
        start(argv.data(), s.in, s.out, s.err, report[1], limits);
    }
    close(report[1]);
    int exec_error = 0;
    ssize_t got = 0;
    while ((got = read(report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    if (got < 0) {
        exec_error = errno;
    }
    close(report[0]);
    if (got != 0) {
        abandon(s);
        errno = exec_error;
        fail("cannot run " + words.front());
    }
    return s;
}

run_result finish(const std::string& path, const started& s, const standard_input& input,
                  const run_limits& limits, const std::string& waiting_for, std::string skipped) {
    if (s.in >= 0) {
        close(s.in);
    }
    int status = 0;
    rusage usage{};
    while (wait4(s.pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            fail("wait4");
        }
    }
    run_result result;
    result.skipped = std::move(skipped);
    if (limits.stdout_path == nullptr) {
        result.out = contents(s.out);
    }
    result.err = contents(s.err);
    close(s.out);
    close(s.err);
    result.peak_kib = usage.ru_maxrss;
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status) && result.skipped.empty()) {
        result.status = 128 + WTERMSIG(status);
        // Thrown, so that the test ends at its first hang.
        if (WTERMSIG(status) == SIGALRM) {
            throw std::runtime_error(path + " ran for more than " +
                                     std::to_string(time_limit_seconds) +
                                     " s and was killed while the harness waited for " +
                                     waiting_for + "; " + describe(input));
        }
        if (limits.cpu_seconds != 0 &&
            (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)) {
            throw std::runtime_error(path + " used more than " +
                                     std::to_string(limits.cpu_seconds) +
                                     " s of processor time and was killed; " + describe(input));
        }
    }
    return result;
}

} // namespace harness

run_result run_program(const std::string& path, const standard_input& input,
                       const run_limits& limits) {
    if (input.from == standard_input::kind::closed) {
        run_result result;
        result.skipped = harness::why_closed_input_cannot_be_run(path);
        if (!result.skipped.empty()) {
            return result;
        }
    }
    const harness::started s = harness::launch(path, input, limits);
    std::string waiting_for = "the program to exit";
    std::string skipped;
    if (s.terminal >= 0) {
        harness::hang_up_when_waiting(s, waiting_for, skipped);
    }
    return harness::finish(path, s, input, limits, waiting_for, skipped);
}
