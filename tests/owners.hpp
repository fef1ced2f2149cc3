// SPDX-License-Identifier: MIT
// The owners of what the harness makes: descriptors and children.
// Each releases what it holds when it goes, on every path, so that nothing
// is left to a caller to close or kill.
#pragma once

#include <chrono>
#include <poll.h>
#include <span>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <utility>

namespace harness {

// Throws std::system_error with errno, saying what failed.
[[noreturn]] void fail(const std::string& what);

// An open file descriptor, closed by its owner.
class descriptor {
public:
    descriptor() = default;
    explicit descriptor(int fd) noexcept : fd_(fd) {}
    descriptor(descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    descriptor& operator=(descriptor&& other) noexcept;
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    ~descriptor() {
        close();
    }

    [[nodiscard]] int get() const noexcept {
        return fd_;
    }
    [[nodiscard]] bool is_open() const noexcept {
        return fd_ >= 0;
    }
    void close() noexcept;

private:
    int fd_ = -1;
};

// A time limit in real seconds, kept by a kernel timer armed once: no clock
// is read, so that faketime preloaded into the harness, whose frozen clock
// never reaches a deadline, cannot move it. Once it has passed, its timer
// stays ready.
class deadline {
public:
    explicit deadline(std::chrono::seconds after);

    [[nodiscard]] int timer() const noexcept {
        return timer_.get();
    }

private:
    descriptor timer_;
};

// A kernel timer that is ready every interval, for a wait that must look
// again at what no descriptor tells.
class ticker {
public:
    explicit ticker(std::chrono::milliseconds interval);

    [[nodiscard]] int timer() const noexcept {
        return timer_.get();
    }
    // Takes the ticks that have come, so that the next wait waits for the
    // next one.
    void take() const;

private:
    descriptor timer_;
};

// Waits, with no time limit of its own, until one of fds is ready: every
// limit is a timer among them. Through syscall() rather than the C
// library's poll, which libfaketime replaces with one that scales a timeout
// by its rate, and at a rate of 0 never returns; it leaves syscall() alone.
void wait_for_any(std::span<pollfd> fds);

// How a child ended: its wait status and what it used.
struct ending {
    int status = 0;
    rusage usage{};
};

// A child process. Until it is reaped, its owner kills and reaps it on the
// way out, so that no child outlives the code that started it.
class child {
public:
    child() = default;
    explicit child(pid_t pid);
    child(child&& other) noexcept
        : pid_(std::exchange(other.pid_, -1)), pidfd_(std::move(other.pidfd_)) {}
    child& operator=(child&& other) noexcept;
    child(const child&) = delete;
    child& operator=(const child&) = delete;
    ~child() {
        abandon();
    }

    [[nodiscard]] pid_t pid() const noexcept {
        return pid_;
    }
    // Whether it has ended. It is left unreaped, so that its pid is not
    // reused while the harness may still signal it.
    [[nodiscard]] bool has_exited() const;
    // Waits for it to end, at most until limit; says whether it did.
    [[nodiscard]] bool wait_until(const deadline& limit) const;
    void kill() const noexcept;
    // Waits for it to end and reaps it.
    ending reap();

private:
    void abandon() noexcept;

    pid_t pid_ = -1;
    descriptor pidfd_; // polled for its end, where the kernel gives one
};

// Forks; the child runs in_child, which must end in exec or _exit.
child fork_child(void (*in_child)(const void* context), const void* context);

template <typename function> child fork_child(const function& in_child) {
    return fork_child([](const void* f) { (*static_cast<const function*>(f))(); }, &in_child);
}

} // namespace harness
