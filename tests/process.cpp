// SPDX-License-Identifier: MIT
#include "process.hpp"

#include "emulation.hpp"
#include "terminal.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace harness {

namespace {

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

// Standard input, output and error are memory files rather than pipes: no
// loop has to feed and drain them while the program runs, and a program that
// stops reading early cannot raise SIGPIPE in the test.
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

// The files a program is started with; each is a copy that its owner closes
// once the program holds its own.
struct program_files {
    descriptor in; // none for a closed standard input
    descriptor terminal;
    descriptor out; // none for a closed standard output
    descriptor err;
};

program_files open_files(const standard_input& input, const run_options& options) {
    program_files files;
    std::visit(overloaded{
                   [&](const std::string& bytes) {
                       files.in = memory_file("stdin");
                       write_all(files.in, bytes);
                       if (lseek(files.in.get(), 0, SEEK_SET) != 0) {
                           fail("lseek");
                       }
                   },
                   [&](const input_file& file) { files.in = open_or_fail(file.path, O_RDONLY); },
                   [](const closed_input&) {},
                   [&](const typed_on_terminal& typed) {
                       terminal_sides sides = open_terminal(typed.text);
                       files.in = std::move(sides.program);
                       files.terminal = std::move(sides.typist);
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
    case standard_output::widowed_pipe: {
        std::array<int, 2> ends{};
        if (pipe2(ends.data(), O_CLOEXEC) != 0) {
            fail("pipe2");
        }
        const descriptor reader(ends[0]); // gone before the program starts
        files.out = descriptor(ends[1]);
        break;
    }
    }
    files.err = memory_file("stderr");
    return files;
}

// Every signal at its default and none blocked, as a program started from a
// shell expects.
void reset_signals() {
    for (int sig = 1; sig < NSIG; ++sig) {
        (void)signal(sig, SIG_DFL); // fails harmlessly for SIGKILL, SIGSTOP and unused numbers
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Tells the harness why the program could not be started, through report,
// as an errno value, since nothing else is safe to do here.
[[noreturn]] void report_failure(int report) {
    const int error = errno;
    [[maybe_unused]] const ssize_t sent = write(report, &error, sizeof error);
    _exit(127);
}

// The program's side of the fork: a fresh signal state, the limits, its
// three files, and the program.
[[noreturn]] void start(char* const* argv, char* const* environment, const program_files& files,
                        int report, const run_options& options) {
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
             dup2(files.err.get(), STDERR_FILENO) >= 0;
    }
    if (ok) {
        execvpe(argv[0], argv, environment);
    }
    report_failure(report);
}

// The environment a program starts with: the harness's own, but without
// LD_PRELOAD where one of its standard descriptors is closed. A library
// preloaded there that opens a file as it starts (libfaketime, as reprotest
// runs builds, does) would be given the lowest free number, the closed
// descriptor's, and the program would read that file or write to it.
std::vector<std::string> environment_for(const program_files& files) {
    std::vector<std::string> words;
    const bool closed = !files.in.is_open() || !files.out.is_open();
    for (char* const* entry = environ; *entry != nullptr; ++entry) {
        const std::string_view word(*entry);
        if (!closed || !word.starts_with("LD_PRELOAD=")) {
            words.emplace_back(word);
        }
    }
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

run_result run(const std::vector<std::string>& argv, const std::string& name,
               const standard_input& input, const run_options& options) {
    started s = launch(argv, input, options);
    waited before;
    if (const auto* typed = std::get_if<typed_on_terminal>(&input)) {
        before = type_when_waiting(s, *typed);
    }
    return finish(s, name, input, options, before);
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

std::string describe(const standard_input& input) {
    return std::visit(
        overloaded{
            [](const std::string& bytes) { return "input: " + testing::PrintToString(bytes); },
            [](const input_file& file) { return "standard input: " + file.path; },
            [](const closed_input&) { return std::string("standard input closed"); },
            [](const typed_on_terminal& typed) {
                std::string shown = "typed on a terminal: " + testing::PrintToString(typed.text);
                if (typed.signal != 0) {
                    shown += ", then signal " + std::to_string(typed.signal);
                }
                if (!typed.rest.empty()) {
                    shown += ", then " + testing::PrintToString(typed.rest);
                }
                return shown;
            },
        },
        input);
}

started launch(const std::vector<std::string>& argv, const standard_input& input,
               const run_options& options) {
    fill_standard_descriptors();
    collect_children();

    program_files files = open_files(input, options);
    std::vector<std::string> words = argv;
    const std::vector<char*> pointers = pointers_to(words);
    std::vector<std::string> variables = environment_for(files);
    const std::vector<char*> environment = pointers_to(variables);
    // Closed by a successful exec; otherwise it carries the exec's errno.
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
        fail("pipe2");
    }
    const descriptor report_reader(ends[0]);
    descriptor report_writer(ends[1]);

    started s;
    s.deadline = clock::now() + time_limit;
    s.process = fork_child(
        [&] { start(pointers.data(), environment.data(), files, report_writer.get(), options); });
    report_writer.close();
    int exec_error = 0;
    ssize_t got = 0;
    while ((got = read(report_reader.get(), &exec_error, sizeof exec_error)) < 0 &&
           errno == EINTR) {
    }
    if (got < 0) {
        fail("read");
    }
    if (got != 0) {
        throw std::system_error(exec_error, std::generic_category(), "cannot run " + words[0]);
    }
    s.in = std::move(files.in);
    s.terminal = std::move(files.terminal);
    if (options.out == standard_output::collected) {
        s.out = std::move(files.out);
    }
    s.err = std::move(files.err);
    return s;
}

run_result finish(started& s, const std::string& path, const standard_input& input,
                  const run_options& options, const waited& before) {
    s.in.close();
    const bool ended = s.process.wait_until(s.deadline);
    if (!ended) {
        s.process.kill();
    }
    const ending end = s.process.reap();
    if (!ended) {
        throw std::runtime_error(path + " ran for more than " + std::to_string(time_limit.count()) +
                                 " s and was killed while the harness waited for " +
                                 before.for_what + "; " + describe(input));
    }
    run_result result;
    result.skipped = before.skipped;
    if (s.out.is_open()) {
        result.out = contents(s.out);
    }
    result.err = contents(s.err);
    result.peak_kib = end.usage.ru_maxrss;
    if (WIFEXITED(end.status)) {
        result.status = WEXITSTATUS(end.status);
    } else if (WIFSIGNALED(end.status)) {
        const int sig = WTERMSIG(end.status);
        result.status = 128 + sig;
        // Thrown, so that the test ends at its first hang.
        if (!result.skipped && options.cpu_time.count() != 0 &&
            (sig == SIGXCPU || sig == SIGKILL)) {
            throw std::runtime_error(path + " used more than " +
                                     std::to_string(options.cpu_time.count()) +
                                     " s of processor time and was killed; " + describe(input));
        }
    }
    return result;
}

} // namespace harness

std::string program_under_test(const std::string& built_path) {
    const char* const dir = std::getenv("PROGRAMS_DIR");
    if (dir == nullptr || *dir == '\0') {
        return built_path;
    }
    std::filesystem::path folder(dir);
    // ctest runs each test in its own folder; a relative PROGRAMS_DIR means
    // where ctest was started, which the shell leaves in PWD.
    if (folder.is_relative()) {
        const char* const started_in = std::getenv("PWD");
        if (started_in == nullptr || !std::filesystem::path(started_in).is_absolute()) {
            throw std::invalid_argument(std::string("PROGRAMS_DIR=") + dir +
                                        " is relative, and PWD does not say to what: give "
                                        "PROGRAMS_DIR as an absolute path");
        }
        folder = std::filesystem::path(started_in) / folder;
    }
    return (folder / std::filesystem::path(built_path).filename()).string();
}

run_result run_program(const std::string& path, const standard_input& input,
                       const run_options& options) {
    if (std::holds_alternative<closed_input>(input) || options.out == standard_output::closed) {
        if (std::optional<std::string> why = harness::why_closed_descriptor_cannot_be_kept(path)) {
            run_result result;
            result.skipped = std::move(why);
            return result;
        }
    }
    return harness::run(harness::command_for(path, options.arguments), path, input, options);
}

run_result run_native(const std::vector<std::string>& argv, const standard_input& input) {
    return harness::run(argv, argv.at(0), input, {});
}
