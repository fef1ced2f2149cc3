// SPDX-License-Identifier: MIT
#include "run_program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The emulator that a cross build runs its programs with, one word each,
// or nothing.
const std::vector<std::string> emulator = {
#include "emulator.inc"
};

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

// Waits for a child whose end the harness does not judge.
void reap(pid_t pid) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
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

// The bytes of a magic or a mask, which binfmt_misc shows as hex digits in
// pairs.
std::string hex_bytes(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// A foreign program that the kernel hands to an interpreter through an
// enabled binfmt_misc entry with flag O (or C, which implies it) gets its own
// file as the lowest free descriptor: with standard input closed, that is
// descriptor 0, and the program reads itself. Names the entry, or empty.
std::string opens_the_program_on_stdin(const std::string& path) {
    const std::string dir = "/proc/sys/fs/binfmt_misc/";
    DIR* entries = opendir(dir.c_str());
    if (entries == nullptr) {
        return "";
    }
    std::ifstream program(path, std::ios::binary);
    std::string head(256, '\0');
    program.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(program.gcount()));
    std::string found;
    while (const dirent* entry = readdir(entries)) {
        std::ifstream in(dir + entry->d_name);
        std::string line;
        bool enabled = false;
        bool opens = false;
        std::size_t offset = 0;
        std::string magic;
        std::string mask;
        while (std::getline(in, line)) {
            const std::size_t blank = std::min(line.find(' '), line.size());
            const std::string word = line.substr(0, blank);
            const std::string value = line.substr(std::min(blank + 1, line.size()));
            if (word == "enabled") {
                enabled = true;
            } else if (word == "flags:") {
                opens = value.find_first_of("OC") != std::string::npos;
            } else if (word == "offset") {
                offset = std::stoul(value);
            } else if (word == "magic") {
                magic = hex_bytes(value);
            } else if (word == "mask") {
                mask = hex_bytes(value);
            }
        }
        if (!enabled || !opens || magic.empty() || offset + magic.size() > head.size()) {
            continue;
        }
        bool matches = true;
        for (std::size_t i = 0; i < magic.size() && matches; ++i) {
            const auto bits = static_cast<unsigned char>(i < mask.size() ? mask[i] : '\xff');
            matches = ((static_cast<unsigned char>(head[offset + i]) ^
                        static_cast<unsigned char>(magic[i])) &
                       bits) == 0;
        }
        if (matches) {
            found = dir + entry->d_name;
            break;
        }
    }
    closedir(entries);
    return found;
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

// A program started, with the files it was given.
struct started {
    pid_t pid = -1;
    int in = -1;       // its standard input, or -1 when closed
    int terminal = -1; // the terminal's other side, for typed input
    int out = -1;
    int err = -1;
};

// Kills a started program that will not be judged, and closes its files.
void abandon(const started& s) {
    kill(s.pid, SIGKILL);
    reap(s.pid);
    for (const int fd : {s.in, s.terminal, s.out, s.err}) {
        if (fd >= 0) {
            close(fd);
        }
    }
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
    case standard_input::kind::hung_up_terminal: {
        if (input.text.empty() || input.text.back() != '\n') {
            throw std::invalid_argument("typed text must end in a line end");
        }
        terminal = open_or_fail("/dev/ptmx", O_RDWR | O_NOCTTY);
        if (grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
            fail("unlockpt");
        }
        const int in = open_or_fail(ptsname(terminal), O_RDWR | O_NOCTTY);
        // Typed before the program starts, and waited for until the terminal
        // holds all of it, so that it is all there to read.
        write_all(terminal, input.text);
        const int typed = static_cast<int>(input.text.size());
        if (!poll_until([&] { return unread(in) == typed; }, time_limit_seconds * 1000000U)) {
            throw std::runtime_error("the terminal took in " + std::to_string(unread(in)) + " of " +
                                     std::to_string(typed) + " typed bytes");
        }
        return in;
    }
    }
    return -1;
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

// Waits for the program and collects what it wrote and how it ended.
run_result finish(const std::string& path, const started& s, const standard_input& input,
                  const run_limits& limits, const std::string& waiting_for = "the program to exit",
                  std::string skipped = {}) {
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

// The verdict on one run; says whether it passed.
bool judge(const run_result& r, const std::string& shown, const std::string& out, int status) {
    EXPECT_EQ(r.out, out) << shown;
    EXPECT_EQ(r.err, "") << shown;
    EXPECT_EQ(r.status, status) << shown;
    return r.out == out && r.err.empty() && r.status == status;
}

void expect_run(const std::string& path, const standard_input& input, const std::string& out,
                int status, const run_limits& limits = {}) {
    const run_result r = run_program(path, input, limits);
    if (!r.skipped.empty()) {
        GTEST_SKIP() << r.skipped;
    }
    judge(r, describe(input), out, status);
}

} // namespace

run_result run_program(const std::string& path, const standard_input& input,
                       const run_limits& limits) {
    if (input.from == standard_input::kind::closed && emulator.empty()) {
        const std::string entry = opens_the_program_on_stdin(path);
        if (!entry.empty()) {
            run_result result;
            result.skipped = "the kernel runs the program through " + entry +
                             ", whose flags hand the interpreter the program's own file as "
                             "the lowest free descriptor: with standard input closed, the "
                             "program would read itself";
            return result;
        }
    }
    const started s = launch(path, input, limits);
    std::string waiting_for = "the program to exit";
    std::string skipped;
    if (s.terminal >= 0) {
        hang_up_when_waiting(s, waiting_for, skipped);
    }
    return finish(path, s, input, limits, waiting_for, skipped);
}

void expect_output(const std::string& path, const standard_input& input, const std::string& out,
                   const run_limits& limits) {
    expect_run(path, input, out, 0, limits);
}

void expect_outputs(const std::string& path, const std::vector<expected_run>& runs,
                    const run_limits& limits) {
    for (const expected_run& run : runs) {
        if (run.input.from == standard_input::kind::hung_up_terminal) {
            throw std::invalid_argument("a terminal run cannot share the harness's time");
        }
    }
    constexpr std::size_t failures_to_stop_at = 10;
    const std::size_t at_once =
        static_cast<std::size_t>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    std::deque<std::pair<std::size_t, started>> running;
    std::size_t next = 0;
    std::size_t failed = 0;
    try {
        for (;;) {
            const bool more = next < runs.size() && failed < failures_to_stop_at;
            if (more && running.size() < at_once) {
                running.emplace_back(next, launch(path, runs[next].input, limits));
                ++next;
            } else if (running.empty()) {
                break;
            } else {
                const auto [i, s] = running.front();
                running.pop_front();
                const expected_run& run = runs[i];
                const run_result r = finish(path, s, run.input, limits);
                const std::string shown =
                    (run.name.empty() ? "" : run.name + "; ") + describe(run.input);
                if (!judge(r, shown, run.out, 0)) {
                    ++failed;
                }
            }
        }
    } catch (...) {
        for (const auto& [i, s] : running) {
            abandon(s);
        }
        throw;
    }
    if (next < runs.size()) {
        ADD_FAILURE() << "stopped after " << failed << " failing runs; " << runs.size() - next
                      << " of " << runs.size() << " were not run";
    }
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
