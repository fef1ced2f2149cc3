// SPDX-License-Identifier: MIT
#include "run_program.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr unsigned time_limit_seconds = 30;
// How long a program on a terminal may take to answer by itself where the
// system does not show whether it is waiting.
constexpr useconds_t blind_wait_microseconds = 2000000;
constexpr useconds_t poll_microseconds = 1000;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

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

// Polls done until it holds, for at most limit; says whether it held.
template <typename condition> bool poll_until(condition done, useconds_t limit) {
    for (useconds_t waited = 0; !done(); waited += poll_microseconds) {
        if (waited >= limit) {
            return false;
        }
        usleep(poll_microseconds);
    }
    return true;
}

bool has_exited(pid_t pid) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        fail("waitid");
    }
    return info.si_pid == pid;
}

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

// /proc/<pid>/syscall names the call only while the program is blocked in
// it ("running" otherwise). Blocked in a read of its standard input, with
// nothing left unread on the terminal, it is waiting for more than was typed.
// A hang-up must come then: it fails a read already waiting, while a read
// begun after it sees the end of input instead.
bool waits_for_more(const std::string& syscall_line, int terminal) {
    const std::string read_of_stdin = std::to_string(SYS_read) + " 0x0 ";
    return syscall_line.compare(0, read_of_stdin.size(), read_of_stdin) == 0 &&
           unread(terminal) == 0;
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

// The program's side of the fork: a fresh signal state, the limits, its
// three files, and the program. A failure is reported through report as an
// errno value, since nothing else is safe to do here.
[[noreturn]] void start(const std::string& path, int in, int out, int err, int report,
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
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    }
    const int error = errno;
    (void)!write(report, &error, sizeof error);
    _exit(127);
}

void expect_run(const std::string& path, const standard_input& input, const std::string& out,
                int status, const run_limits& limits = {}) {
    const run_result r = run_program(path, input, limits);
    if (!r.skipped.empty()) {
        GTEST_SKIP() << r.skipped;
    }
    const std::string shown = describe(input);
    EXPECT_EQ(r.out, out) << shown;
    EXPECT_EQ(r.err, "") << shown;
    EXPECT_EQ(r.status, status) << shown;
}

} // namespace

run_result run_program(const std::string& path, const standard_input& input,
                       const run_limits& limits) {
    fill_standard_descriptors();
    collect_children();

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
    case standard_input::kind::hung_up_terminal: {
        if (input.text.empty() || input.text.back() != '\n') {
            throw std::invalid_argument("typed text must end in a line end");
        }
        terminal = open_or_fail("/dev/ptmx", O_RDWR | O_NOCTTY);
        if (grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
            fail("unlockpt");
        }
        in = open_or_fail(ptsname(terminal), O_RDWR | O_NOCTTY);
        // Typed before the program starts, and waited for until the terminal
        // holds all of it, so that it is all there to read.
        write_all(terminal, input.text);
        const int typed = static_cast<int>(input.text.size());
        if (!poll_until([&] { return unread(in) == typed; }, time_limit_seconds * 1000000U)) {
            throw std::runtime_error("the terminal took in " + std::to_string(unread(in)) + " of " +
                                     std::to_string(typed) + " typed bytes");
        }
        break;
    }
    }
    const int out = limits.stdout_path != nullptr ? open_or_fail(limits.stdout_path, O_WRONLY)
                                                  : memory_file("stdout");
    const int err = memory_file("stderr");
    // Closed by a successful exec; otherwise it carries the exec's errno.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        fail("pipe2");
    }

    const pid_t pid = fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        start(path, in, out, err, report[1], limits);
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

    run_result result;
    // What the harness waits for, named if the guard has to end the wait.
    std::string waiting_for = "the program to exit";
    if (got == 0 && terminal >= 0) {
        // Read only now that the program itself runs, since exec can make a
        // process unreadable (a program that is not dumpable).
        const std::string syscall_file = "/proc/" + std::to_string(pid) + "/syscall";
        std::string seen;
        int error = 0;
        if (!read_line(syscall_file, seen, error)) {
            if (!poll_until([&] { return has_exited(pid); }, blind_wait_microseconds)) {
                kill(pid, SIGKILL);
                result.skipped =
                    "cannot tell when the program waits on its terminal: " + syscall_file + ": " +
                    std::strerror(error);
            }
        } else {
            while (!has_exited(pid) && !waits_for_more(seen, in)) {
                usleep(poll_microseconds);
                if (!read_line(syscall_file, seen, error)) {
                    seen.clear();
                }
            }
            waiting_for = "the program to block in a read of its terminal with every typed byte "
                          "taken, to hang up; last seen in " +
                          syscall_file + ": " + testing::PrintToString(seen) + ", " +
                          std::to_string(unread(in)) + " bytes unread";
        }
        close(terminal);
    }
    if (in >= 0) {
        close(in);
    }

    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            fail("wait4");
        }
    }
    if (got != 0) {
        errno = exec_error;
        fail("cannot run " + path);
    }
    if (limits.stdout_path == nullptr) {
        result.out = contents(out);
    }
    result.err = contents(err);
    close(out);
    close(err);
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

void expect_output(const std::string& path, const standard_input& input, const std::string& out,
                   const run_limits& limits) {
    expect_run(path, input, out, 0, limits);
}

void expect_status_on_full_disk(const std::string& path, const std::string& input, int status) {
    run_limits limits;
    limits.stdout_path = "/dev/full";
    expect_run(path, input, "", status, limits);
}

void expect_read_failures(const std::string& path) {
    using kind = standard_input::kind;
    for (const standard_input& input :
         {standard_input(kind::path, "/"), standard_input(kind::closed, "")}) {
        expect_run(path, input, "", 1);
    }
}

void expect_hang_up_failure(const std::string& path, const std::string& typed) {
    expect_run(path, {standard_input::kind::hung_up_terminal, typed}, "", 1);
}
