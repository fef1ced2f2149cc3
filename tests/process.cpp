// SPDX-License-Identifier: MIT
#include "process.hpp"

#include "emulation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace harness {

namespace {

// How long a program may run before it is killed as a hang.
constexpr std::chrono::seconds time_limit{30};

// Written to a held pipe after the text the program needs: one that reads
// on takes it.
constexpr std::string_view last_byte = "x";

template <typename... handlers> struct overloaded : handlers... { using handlers::operator()...; };
template <typename... handlers> overloaded(handlers...) -> overloaded<handlers...>;

// A harness started without standard input, output or error would hand
// that number to the next file it opens; a dup2 of it onto itself then keeps
// close-on-exec, and the program would start without it. Filling the gaps
// with /dev/null keeps every file the runner opens above them. They stay
// open for the harness's life, as standard descriptors do.
void fill_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // open takes the lowest free number, which is fd.
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF && open("/dev/null", O_RDWR) < 0) {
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

// Standard input, output and error are memory files rather than pipes where
// they can be: no loop has to feed and drain them while the program runs,
// and a program that stops reading early cannot raise SIGPIPE in the test.
descriptor memory_file(const char* name) {
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) {
        fail("memfd_create");
    }
    return descriptor(fd);
}

std::string contents(const descriptor& fd) {
    std::string text;
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t n =
            pread(fd.get(), buffer.data(), buffer.size(), static_cast<off_t>(text.size()));
        if (n < 0 && errno != EINTR) {
            fail("pread");
        }
        if (n == 0) {
            return text;
        }
        text.append(buffer.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
    }
}

struct pipe_ends {
    descriptor reader;
    descriptor writer;
};

pipe_ends open_pipe() {
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
        fail("pipe2");
    }
    return {descriptor(ends[0]), descriptor(ends[1])};
}

// Any pipe holds this much, even the smallest that the kernel gives a user
// over its soft limit, which keeps at least a page. The text goes into a
// new pipe, and the rest and the last byte only into one that the program
// has emptied, so no write to a held pipe blocks.
constexpr std::size_t pipe_holds = PIPE_BUF;

pipe_ends open_held_pipe(const held_pipe& held) {
    if (held.text.size() > pipe_holds || held.rest.size() + last_byte.size() > pipe_holds) {
        throw std::invalid_argument("a held pipe's text is at most " + std::to_string(pipe_holds) +
                                    " bytes, and its rest at most " +
                                    std::to_string(pipe_holds - last_byte.size()));
    }
    if (held.signal != 0 && held.text.empty()) {
        throw std::invalid_argument("a held pipe's signal is sent once its text is taken, so it "
                                    "needs text");
    }
    if (held.reads_fail && (held.signal != 0 || !held.rest.empty())) {
        throw std::invalid_argument("a held pipe whose reads fail takes no signal and no rest");
    }
    if (held.signal == 0 && !held.rest.empty()) {
        throw std::invalid_argument("a held pipe's rest is written after its signal");
    }
    pipe_ends ends = open_pipe();
    // The program's standard input shares this file status.
    if (held.reads_fail && fcntl(ends.reader.get(), F_SETFL, O_NONBLOCK) != 0) {
        fail("fcntl");
    }
    write_all(ends.writer, held.text);
    return ends;
}

// The files a program is started with. launch keeps the harness's copies
// of those it reads or writes later: a held pipe's two ends, a collected
// standard output, and standard error. The others close once the program
// has its own.
struct program_files {
    descriptor in; // none for a closed standard input
    descriptor writer;
    descriptor out; // none for a closed standard output
    descriptor err;
};

program_files open_files(const standard_input& input, const run_options& options) {
    program_files files;
    const auto read_from_start = [&files] {
        if (lseek(files.in.get(), 0, SEEK_SET) != 0) {
            fail("lseek");
        }
    };
    std::visit(overloaded{
                   [&](const std::string& bytes) {
                       files.in = memory_file("stdin");
                       write_all(files.in, bytes);
                       read_from_start();
                   },
                   [&](const repeated_input& repeated) {
                       files.in = memory_file("stdin");
                       write_all(files.in, repeated.head);
                       for (std::size_t i = 0; i < repeated.times; ++i) {
                           write_all(files.in, repeated.piece);
                       }
                       read_from_start();
                   },
                   [&](const input_file& file) { files.in = open_or_fail(file.path, O_RDONLY); },
                   [](const closed_input&) {},
                   [&](const held_pipe& held) {
                       pipe_ends ends = open_held_pipe(held);
                       files.in = std::move(ends.reader);
                       files.writer = std::move(ends.writer);
                   },
               },
               input);
    switch (options.out) {
    case standard_output::collected:
        files.out = memory_file("stdout");
        break;
    case standard_output::full_disk:
        files.out = open_or_fail("/dev/full", O_WRONLY);
        break;
    case standard_output::closed:
        break;
    case standard_output::gone_reader:
        files.out = open_pipe().writer; // the reader is gone before the program starts
        break;
    }
    files.err = memory_file("stderr");
    return files;
}

// Every signal at its default and none blocked, as a program started from a
// shell expects.
void reset_signals() {
    for (int sig = 1; sig < NSIG; ++sig) {
        (void)signal(sig, SIG_DFL); // fails harmlessly for SIGKILL, SIGSTOP and glibc's 32 and 33
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Tells the harness why the program could not be started, through report,
// as an errno value.
[[noreturn]] void report_failure(int report) {
    const int error = errno;
    [[maybe_unused]] const ssize_t sent = write(report, &error, sizeof error);
    _exit(127);
}

// Marks every descriptor above the standard three close-on-exec, so that
// none that the harness inherited without the flag (a shell's 7</dev/null,
// say) reaches the program. The report pipe has the flag already, and
// works until exec.
bool close_on_exec_above_standard() {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) {
        return true;
    }
#endif
    // Linux before 5.11 has no such call or flag: each descriptor below the
    // limit on open files is marked, which misses one above it, opened
    // before the limit was lowered.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) {
        return false;
    }
    for (rlim_t fd = 3; fd < files.rlim_cur; ++fd) {
        const int number = static_cast<int>(fd);
        const int flags = fcntl(number, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0 &&
            fcntl(number, F_SETFD, flags | FD_CLOEXEC) != 0) {
            return false;
        }
    }
    return true;
}

// The program's side of the fork: its death tied to the harness's, a fresh
// signal state, the limits, its three files, and the program. A fork of a
// process that may have threads can call only async-signal-safe functions:
// POSIX's, prctl, getrlimit and setrlimit, which glibc's manual marks so,
// and syscall(), which in glibc makes the call and sets errno.
[[noreturn]] void start(const char* path, char* const* argv, char* const* environment,
                        const program_files& files, int report, const run_options& options,
                        pid_t parent) {
    // First, that it runs: the fork of a harness under qemu can end before
    // this, where the limit on processes refuses qemu a thread in it.
    const int running = 0;
    [[maybe_unused]] const ssize_t sent = write(report, &running, sizeof running);
    // Killed when the harness thread that forked it dies, however it dies,
    // and the kill outlasts exec. A parent already gone would never send
    // the signal.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        report_failure(report);
    }
    if (getppid() != parent) {
        errno = ESRCH;
        report_failure(report);
    }
    reset_signals();
    bool ok = true;
    for (const int sig : options.ignored_signals) {
        ok = ok && signal(sig, SIG_IGN) != SIG_ERR;
    }
    const rlimit no_core{0, 0}; // a program killed for its time leaves no core file
    ok = ok && setrlimit(RLIMIT_CORE, &no_core) == 0;
    if (ok && options.cpu_time.count() != 0) {
        rlimit cpu{};
        ok = getrlimit(RLIMIT_CPU, &cpu) == 0;
        // SIGXCPU at the soft limit, SIGKILL a second later.
        cpu.rlim_cur = static_cast<rlim_t>(options.cpu_time.count());
        if (cpu.rlim_max == RLIM_INFINITY || cpu.rlim_max > cpu.rlim_cur + 1) {
            cpu.rlim_max = cpu.rlim_cur + 1;
        }
        ok = ok && setrlimit(RLIMIT_CPU, &cpu) == 0;
    }
    // Every descriptor given here is above 2, so dup2 always makes a copy,
    // and the copy is open across exec.
    if (ok) {
        const auto give = [](const descriptor& file, int number) {
            return file.is_open() ? dup2(file.get(), number) >= 0 : close(number) == 0;
        };
        ok = give(files.in, STDIN_FILENO) && give(files.out, STDOUT_FILENO) &&
             dup2(files.err.get(), STDERR_FILENO) >= 0 && close_on_exec_above_standard();
    }
    if (ok) {
        execve(path, argv, environment);
    }
    report_failure(report);
}

// The environment a program starts with: the harness's own, without
// LD_PRELOAD, and with the variables of extra in place of its own. What is
// preloaded into the suite (libfaketime, as reprotest and faketime run it)
// is the suite's: an emulated program's loader cannot load the host's
// library, and says so on standard error, and a library that opens a file
// as it starts would take the number of a standard descriptor left closed,
// so that the program read or wrote that file.
std::vector<std::string> program_environment(const std::vector<std::string>& extra) {
    const auto named = [](std::string_view word, std::string_view variable) {
        return word.substr(0, word.find('=') + 1) == variable.substr(0, variable.find('=') + 1);
    };
    std::vector<std::string> words;
    for (char* const* entry = environ; *entry != nullptr; ++entry) {
        const std::string_view word(*entry);
        if (!named(word, "LD_PRELOAD=") &&
            std::none_of(extra.begin(), extra.end(),
                         [&](const std::string& variable) { return named(word, variable); })) {
            words.emplace_back(word);
        }
    }
    words.insert(words.end(), extra.begin(), extra.end());
    return words;
}

// Pointers to words, ended by a null pointer, as exec takes them; they are
// good while words is.
std::vector<char*> pointers_to(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    pointers.reserve(words.size() + 1);
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Bytes in a pipe that no read has taken yet.
int unread(const descriptor& pipe_end) {
    int bytes = 0;
    if (ioctl(pipe_end.get(), FIONREAD, &bytes) != 0) {
        fail("ioctl FIONREAD");
    }
    return bytes;
}

// The file that execvp would run for name: name itself if it has a slash,
// or else the first executable file of that name in a folder of PATH.
std::string executable(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* const path = std::getenv("PATH");
    // glibc's execvp searches these where PATH is not set.
    std::string_view folders = path != nullptr ? path : "/bin:/usr/bin";
    for (;;) {
        const std::size_t colon = folders.find(':');
        const std::string folder(folders.substr(0, colon));
        // An empty folder is the current one.
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        struct stat file {};
        if (stat(candidate.c_str(), &file) == 0 && S_ISREG(file.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (colon == std::string_view::npos) {
            throw std::runtime_error("cannot run " + name + ": not found on PATH");
        }
        folders.remove_prefix(colon + 1);
    }
}

// Waits until the program has taken all that is in its held pipe, or has
// exited, or its deadline has passed, and gives the bytes left unread then:
// 0 only when the pipe is empty. A look is made at the deadline too, so
// that a program that ends at the last moment is judged as it ended.
int wait_for_taken(const started& s) {
    // No descriptor tells when a pipe has been emptied, so it is looked at
    // every millisecond.
    const ticker tick(std::chrono::milliseconds(1));
    for (;;) {
        // Whether it has exited first: then the bytes left are its last.
        const bool exited = s.process.has_exited();
        const int left = unread(s.writer);
        if (left == 0 || exited) {
            return left;
        }
        std::array<pollfd, 2> events{{{tick.timer(), POLLIN, 0}, {s.limit.timer(), POLLIN, 0}}};
        wait_for_any(events);
        if (events[1].revents != 0) {
            return unread(s.writer);
        }
        tick.take();
    }
}

// Feeds a held pipe as harness.hpp says, adds to s.fed what it did, and
// says what the harness then waits for.
std::string feed(started& s, const held_pipe& held) {
    if (held.reads_fail) {
        return "the program to exit, its reads failing";
    }
    // Nothing more is written while bytes are left: the program has exited
    // without them, which finish judges, or its deadline has passed.
    const auto not_taken = [&s](const char* what, int left) {
        s.fed += ", of which it left " + std::to_string(left) + " bytes unread";
        return "the program to take all of the pipe's " + std::string(what);
    };
    if (const int left = wait_for_taken(s); left != 0) {
        return not_taken("text", left);
    }
    if (held.signal != 0) {
        // Not yet reaped, so the pid is still the program's.
        if (kill(s.process.pid(), held.signal) != 0) {
            fail("kill");
        }
        s.fed +=
            ", then signal " + std::to_string(held.signal) + " (" + strsignal(held.signal) + ")";
        if (held.rest.empty()) {
            s.writer.close();
            s.fed += ", then the end of input";
            return "the program to exit, its input closed after the signal";
        }
        // The harness holds the reader too, so no write here raises SIGPIPE.
        write_all(s.writer, held.rest);
        s.fed += ", then " + printed(held.rest);
        if (const int left = wait_for_taken(s); left != 0) {
            return not_taken("rest", left);
        }
    }
    write_all(s.writer, last_byte);
    s.writer.close();
    s.last_byte_written = true;
    s.fed += ", then one byte and the end of input";
    return "the program to exit, its input ended one byte after the text";
}

run_result run(const std::vector<std::string>& argv, const std::string& name,
               const standard_input& input, const run_options& options) {
    started s = launch(argv, input, options);
    std::string waited_for = "the program to exit";
    if (const auto* held = std::get_if<held_pipe>(&input)) {
        waited_for = feed(s, *held);
    }
    return finish(s, name, input, options, waited_for);
}

} // namespace

descriptor open_or_fail(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        fail(path);
    }
    return descriptor(fd);
}

void write_all(const descriptor& fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd.get(), text.data(), text.size());
        if (n < 0 && errno != EINTR) {
            fail("write");
        }
        text.remove_prefix(n > 0 ? static_cast<std::size_t>(n) : 0);
    }
}

namespace {

// The input as a failure shows it: for a held pipe, what is given before
// the program starts.
std::string describe(const standard_input& input) {
    return std::visit(overloaded{
                          [](const std::string& bytes) { return "input: " + printed(bytes); },
                          [](const input_file& file) { return "standard input: " + file.path; },
                          [](const closed_input&) { return std::string("standard input closed"); },
                          [](const repeated_input& repeated) {
                              return "input: " + printed(repeated.head) + ", then " +
                                     std::to_string(repeated.times) + " times " +
                                     printed(repeated.piece);
                          },
                          // What comes after the text is what feed did, which finish adds.
                          [](const held_pipe& held) {
                              return "on a pipe held open: " + printed(held.text) +
                                     (held.reads_fail ? ", then reads fail" : "");
                          },
                      },
                      input);
}

// Why /dev/full cannot stand for a full disk here, if it cannot: a system
// may lack it, as a container's own /dev may, or hold another file there,
// such as a /dev/null bound over it. What a row needs is a write that fails
// with ENOSPC. Non-blocking, so that a FIFO there fails to open.
std::optional<std::string> why_not_full() {
    const descriptor full(open("/dev/full", O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (!full.is_open()) {
        return std::string("/dev/full, which stands for a full disk, cannot be opened here: ") +
               std::strerror(errno);
    }
    const char byte = 0;
    const ssize_t written = write(full.get(), &byte, 1);
    const int error = errno;
    if (written < 0 && error == ENOSPC) {
        return std::nullopt;
    }
    return std::string("/dev/full is not the full device here: a write to it ") +
           (written < 0 ? std::string("failed with ") + std::strerror(error) : "succeeded") +
           ", where the full device's fails with ENOSPC";
}

// Standard error pointed at file while it lives, then given back. It is
// lent around the fork, so that what the fork writes before the program has
// its own files, such as qemu's words where the limit on processes refuses
// it a thread there, is the run's rather than the harness's.
class standard_error_lent {
public:
    explicit standard_error_lent(const descriptor& file)
        : own_(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)) {
        if (!own_.is_open() || dup2(file.get(), STDERR_FILENO) < 0) {
            fail("standard error lent to a program");
        }
    }
    standard_error_lent(const standard_error_lent&) = delete;
    standard_error_lent& operator=(const standard_error_lent&) = delete;
    standard_error_lent(standard_error_lent&&) = delete;
    standard_error_lent& operator=(standard_error_lent&&) = delete;
    ~standard_error_lent() {
        // dup2 onto a number in use fails only when a signal interrupts it,
        // which is tried again, or in a race with another thread's open
        // (dup2(2)); the harness opens files on one thread.
        int given = -1;
        do {
            given = dup2(own_.get(), STDERR_FILENO);
        } while (given < 0 && errno == EINTR);
    }

private:
    descriptor own_;
};

// A start that the limit on processes refused, where standard error shows
// it, thrown as EAGAIN, as a refused fork is. qemu says so as it fails to
// make a thread, in the harness's fork or in the program's own qemu. How
// the run then ends is qemu's (under ulimit -u, an exit with 127 in the
// fork, SIGABRT in the program's qemu), so it is not looked at.
void throw_if_refused(const std::string& name, const std::string& err) {
    if (err.find(std::string("qemu: qemu_thread_create: ") + std::strerror(EAGAIN)) !=
        std::string::npos) {
        throw std::system_error(EAGAIN, std::generic_category(),
                                "cannot run " + name + ", which wrote " + printed(err) +
                                    " to standard error");
    }
}

} // namespace

started launch(const std::vector<std::string>& argv, const standard_input& input,
               const run_options& options) {
    static const bool prepared = [] {
        fill_standard_descriptors();
        collect_children();
        return true;
    }();
    (void)prepared;

    program_files files = open_files(input, options);
    std::vector<std::string> words = argv;
    const std::string path = executable(words.at(0));
    const std::vector<char*> pointers = pointers_to(words);
    std::vector<std::string> variables = program_environment(options.environment);
    const std::vector<char*> environment = pointers_to(variables);
    // Closed by a successful exec. Before that, the child writes to it a 0
    // as it starts, then the errno of whatever failed as it started: prctl,
    // the parent check, a limit, a signal, a dup2, the marking of
    // descriptors or the exec itself.
    pipe_ends report = open_pipe();

    // The child looks nothing up: it calls execve on the path found here.
    started s{.limit = deadline(time_limit)};
    const pid_t parent = getpid();
    {
        const standard_error_lent lent(files.err);
        s.process = fork_child([&] {
            start(path.c_str(), pointers.data(), environment.data(), files, report.writer.get(),
                  options, parent);
        });
    }
    report.writer.close();
    // Whether the child wrote a word into word.
    const auto read_word = [&report](int& word) {
        ssize_t got = 0;
        while ((got = read(report.reader.get(), &word, sizeof word)) < 0 && errno == EINTR) {
        }
        if (got < 0) {
            fail("read");
        }
        return got != 0;
    };
    int word = 0;
    if (!read_word(word)) {
        // It ended before its first write, which into an empty pipe with
        // its reader open does not fail.
        const ending end = s.process.reap();
        const std::string err = contents(files.err);
        throw_if_refused(words[0], err);
        throw std::runtime_error(
            "cannot run " + words[0] + ": its fork ended before it ran, with wait status " +
            std::to_string(end.status) + ", writing " + printed(err) + " to standard error");
    }
    if (read_word(word)) {
        throw std::system_error(word, std::generic_category(), "cannot run " + words[0]);
    }
    // The harness keeps a held pipe's reader open as long as the program
    // runs, so that writing to the pipe never raises SIGPIPE in the test,
    // and so that it can tell what the program left unread.
    if (files.writer.is_open()) {
        s.in = std::move(files.in);
        s.writer = std::move(files.writer);
    }
    if (options.out == standard_output::collected) {
        s.out = std::move(files.out);
    }
    s.err = std::move(files.err);
    return s;
}

run_result finish(started& s, const std::string& path, const standard_input& input,
                  const run_options& options, const std::string& waited_for) {
    const bool ended = s.process.wait_until(s.limit);
    if (!ended) {
        s.process.kill();
    }
    const ending end = s.process.reap();
    run_result result;
    result.err = contents(s.err);
    // Before anything else is judged: a refused start may end in any way.
    throw_if_refused(path, result.err);
    result.given = describe(input) + s.fed;
    if (!ended) {
        throw std::runtime_error(path + " ran for more than " + std::to_string(time_limit.count()) +
                                 " s and was killed while the harness waited for " + waited_for +
                                 "; " + result.given);
    }
    if (s.out.is_open()) {
        result.out = contents(s.out);
    }
    result.peak_kib = end.usage.ru_maxrss;
    // The harness holds the reader, so what is left in it is what the
    // program did not read.
    result.read_past_input = s.last_byte_written && unread(s.in) == 0;
    if (WIFEXITED(end.status)) {
        result.status = exited(WEXITSTATUS(end.status));
    } else if (WIFSIGNALED(end.status)) {
        const int sig = WTERMSIG(end.status);
        result.status = killed_by(sig);
        // The limit sends SIGXCPU, then SIGKILL if the program survives it.
        // A SIGKILL from elsewhere (the OOM killer, say) is judged as any
        // other signal is, unless the processor time it used reached the
        // limit.
        const auto seconds = [](const timeval& time) {
            return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
        };
        const auto used = seconds(end.usage.ru_utime) + seconds(end.usage.ru_stime);
        const bool out_of_time = sig == SIGXCPU || (sig == SIGKILL && used >= options.cpu_time);
        // Thrown, so that the test ends at its first hang.
        if (options.cpu_time.count() != 0 && out_of_time) {
            throw std::runtime_error(path + " used more than " +
                                     std::to_string(options.cpu_time.count()) +
                                     " s of processor time and was killed while the harness "
                                     "waited for " +
                                     waited_for + "; " + result.given);
        }
    }
    return result;
}

} // namespace harness

run_result run_program(const std::string& path, const standard_input& input,
                       const run_options& options) {
    const bool closes =
        std::holds_alternative<closed_input>(input) || options.out == standard_output::closed;
    std::optional<std::string> why = harness::why_runs_cannot_be_judged(path, closes);
    if (!why && options.out == standard_output::full_disk) {
        why = harness::why_not_full();
    }
    if (why) {
        run_result result;
        result.skipped = std::move(why);
        return result;
    }
    return harness::run(harness::command_for(path, options.arguments), path, input, options);
}

run_result run_native(const std::vector<std::string>& argv, const standard_input& input,
                      const run_options& options) {
    return harness::run(argv, argv.at(0), input, options);
}
