// SPDX-License-Identifier: MIT
#include "terminal.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

namespace harness {

namespace {

// How long a program on a terminal may take to answer by itself where the
// system does not show whether it is waiting.
constexpr std::chrono::seconds blind_wait{2};

// Bytes typed on the terminal that no read has taken yet. In canonical mode
// only whole lines count, hence the line end that typed text must have.
int unread(const descriptor& terminal) {
    int bytes = 0;
    if (ioctl(terminal.get(), TIOCINQ, &bytes) != 0) {
        fail("ioctl TIOCINQ");
    }
    return bytes;
}

// The first line of a /proc file, or what the error of reading it says.
struct proc_line {
    bool readable = false;
    std::string text;
};

proc_line first_line(const std::string& file) {
    const descriptor fd(open(file.c_str(), O_RDONLY | O_CLOEXEC));
    std::array<char, 512> buffer{};
    ssize_t n = -1;
    if (fd.is_open()) {
        while ((n = read(fd.get(), buffer.data(), buffer.size())) < 0 && errno == EINTR) {
        }
    }
    if (n < 0) {
        return {false, std::strerror(errno)};
    }
    const std::string text(buffer.data(), static_cast<std::size_t>(n));
    return {true, text.substr(0, text.find('\n'))};
}

// Whether a line of /proc/<pid>/syscall shows a read of descriptor 0: a
// call's number (-1 is none at all), then 0x0. Gives where the number ends.
std::optional<std::size_t> read_of_descriptor_zero(const std::string& line) {
    const std::size_t number_end = line.find(' ');
    if (number_end == 0 || number_end == std::string::npos || line.compare(0, 1, "-") == 0 ||
        line.compare(number_end, 5, " 0x0 ") != 0) {
        return std::nullopt;
    }
    return number_end;
}

// What /proc/<pid>/syscall begins with while a process is blocked in a read
// of its standard input, or why that cannot be learnt.
struct read_signature {
    std::string prefix;
    std::optional<std::string> hidden;
};

// A process blocked in a system call shows its number and arguments in
// /proc/<pid>/syscall, and "running" while it runs. The number is the
// kernel's own: under qemu-user it is the host's, not the SYS_read this
// harness was compiled with. So it is learnt from a child of the harness,
// started as the program is, blocked in a read of its standard input; the
// line then begins "<number> 0x0 ". Once the file can be read, a slow
// machine is waited for as long as a program is.
read_signature probe_read_of_stdin() {
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
        fail("pipe2");
    }
    descriptor empty(ends[0]);
    const descriptor never_written(ends[1]);
    const child probe = fork_child([&] {
        char byte = 0;
        if (dup2(empty.get(), STDIN_FILENO) >= 0) {
            [[maybe_unused]] const ssize_t got = read(STDIN_FILENO, &byte, 1);
        }
        _exit(0);
    });
    empty.close();
    const std::string file = "/proc/" + std::to_string(probe.pid()) + "/syscall";
    proc_line line;
    std::optional<std::size_t> number_end;
    const bool settled = poll_until(
        [&] {
            line = first_line(file);
            number_end = read_of_descriptor_zero(line.text);
            return !line.readable || number_end.has_value();
        },
        clock::now() + time_limit);
    if (!line.readable) {
        return {"", file + ": " + line.text};
    }
    if (!settled) {
        return {"", file + " did not show a process blocked in a read of its standard input " +
                        "within " + std::to_string(time_limit.count()) + " s; it read " +
                        testing::PrintToString(line.text)};
    }
    return {line.text.substr(0, *number_end + 5), std::nullopt};
}

} // namespace

terminal_sides open_terminal(const std::string& typed) {
    if (typed.empty() || typed.back() != '\n') {
        throw std::invalid_argument("typed text must end in a line end");
    }
    terminal_sides sides;
    sides.typist = open_or_fail("/dev/ptmx", O_RDWR | O_NOCTTY);
    if (grantpt(sides.typist.get()) != 0 || unlockpt(sides.typist.get()) != 0) {
        fail("unlockpt");
    }
    std::array<char, 64> name{};
    if (ptsname_r(sides.typist.get(), name.data(), name.size()) != 0) {
        fail("ptsname_r");
    }
    sides.program = open_or_fail(name.data(), O_RDWR | O_NOCTTY);
    // Typed before the program starts, and waited for until the terminal
    // holds all of it, so that it is all there to read.
    write_all(sides.typist, typed);
    const int size = static_cast<int>(typed.size());
    if (!poll_until([&] { return unread(sides.program) == size; }, clock::now() + time_limit)) {
        throw std::runtime_error("the terminal took in " + std::to_string(unread(sides.program)) +
                                 " of " + std::to_string(size) + " typed bytes");
    }
    return sides;
}

// The program waits for more than was typed once it is blocked in a read of
// its standard input with every typed byte taken. A hang-up then fails the
// read already waiting, while a read begun after it would see the end of
// input instead.
waited type_when_waiting(started& s, const typed_on_terminal& typed) {
    static const read_signature signature = probe_read_of_stdin();
    // Read only now that the program itself runs, since exec can make a
    // process unreadable (a program that is not dumpable).
    const std::string syscall_file = "/proc/" + std::to_string(s.process.pid()) + "/syscall";
    waited result;
    const proc_line first = first_line(syscall_file);
    if (signature.hidden || !first.readable) {
        const std::string why =
            signature.hidden ? *signature.hidden : syscall_file + ": " + first.text;
        if (!s.process.wait_until(clock::now() + blind_wait)) {
            s.process.kill();
            result.skipped = "cannot tell when the program waits on its terminal: " + why;
        }
        s.terminal.close();
        return result;
    }
    // Until the program has ended, or waits; says whether it waits, and
    // keeps what was last seen.
    std::string seen = first.text;
    const auto wait_for_the_read = [&] {
        while (clock::now() < s.deadline) {
            const proc_line now = first_line(syscall_file);
            // What a process shows once it has ended says nothing of how it ran.
            if (s.process.has_exited()) {
                return false;
            }
            seen = now.readable ? now.text : "unreadable: " + now.text;
            if (now.readable &&
                now.text.compare(0, signature.prefix.size(), signature.prefix) == 0 &&
                unread(s.in) == 0) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    const auto waited_for = [&](const std::string& what) {
        return "the program to block in a read of its terminal with every typed byte taken, " +
               what + "; last seen while it ran, in " + syscall_file + ": " +
               testing::PrintToString(seen) + " (a read of standard input begins " +
               testing::PrintToString(signature.prefix) + "), " + std::to_string(unread(s.in)) +
               " bytes unread";
    };
    if (!wait_for_the_read()) {
        result.for_what = waited_for(typed.signal != 0 ? "to send it a signal" : "to hang up");
        s.terminal.close();
        return result;
    }
    // The process is not reaped yet, so its pid is still its own.
    if (typed.signal != 0 && ::kill(s.process.pid(), typed.signal) != 0) {
        fail("kill");
    }
    if (!typed.rest.empty()) {
        write_all(s.terminal, typed.rest);
        result.for_what = "the program to exit once the rest was typed";
        return result;
    }
    // A program that takes the signal and reads on, as one that catches it
    // does, is hung up on only once it waits again: a read begun after the
    // hang-up would see the end of input, not a failure.
    if (typed.signal != 0) {
        wait_for_the_read();
    }
    result.for_what = waited_for("to hang up");
    s.terminal.close();
    return result;
}

} // namespace harness
