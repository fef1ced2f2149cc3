// SPDX-License-Identifier: MIT
#include "owners.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace harness {

[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

descriptor& descriptor::operator=(descriptor&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void descriptor::close() noexcept {
    if (fd_ >= 0) {
        ::close(fd_); // the descriptor is gone whatever close says
        fd_ = -1;
    }
}

// The call that sets a timerfd with this system's itimerspec: a 32-bit
// system whose time_t has 64 bits has one of its own.
#if defined(SYS_timerfd_settime64) && defined(SYS_timerfd_settime)
constexpr long timerfd_settime_call =
    sizeof(time_t) == sizeof(std::int64_t) ? SYS_timerfd_settime64 : SYS_timerfd_settime;
#elif defined(SYS_timerfd_settime64)
constexpr long timerfd_settime_call = SYS_timerfd_settime64;
#else
constexpr long timerfd_settime_call = SYS_timerfd_settime;
#endif

deadline::deadline(std::chrono::seconds after)
    : timer_(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)) {
    if (!timer_.is_open()) {
        fail("timerfd_create");
    }
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(after.count());
    // Through syscall, which no preloaded library wraps: libfaketime's
    // timerfd_settime scales the time by its rate.
    if (syscall(timerfd_settime_call, timer_.get(), 0, &when, nullptr) != 0) {
        fail("timerfd_settime");
    }
}

bool deadline::passed(std::chrono::milliseconds wait) const {
    pollfd expired{timer_.get(), POLLIN, 0};
    int ready = 0;
    while ((ready = poll(&expired, 1, static_cast<int>(wait.count()))) < 0) {
        if (errno != EINTR) {
            fail("poll");
        }
    }
    return ready != 0;
}

child::child(pid_t pid) : pid_(pid) {
#ifdef SYS_pidfd_open
    // Linux 5.3 and later; without it, wait_until sleeps between looks.
    const long fd = syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        pidfd_ = descriptor(static_cast<int>(fd));
    }
#endif
}

child& child::operator=(child&& other) noexcept {
    if (this != &other) {
        abandon();
        pid_ = std::exchange(other.pid_, -1);
        pidfd_ = std::move(other.pidfd_);
    }
    return *this;
}

bool child::has_exited() const {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        fail("waitid");
    }
    return info.si_pid == pid_;
}

bool child::wait_until(const deadline& limit) const {
    constexpr std::chrono::milliseconds sleep_without_pidfd{1};
    for (;;) {
        if (has_exited()) {
            return true;
        }
        if (pidfd_.is_open()) {
            std::array<pollfd, 2> events{{{pidfd_.get(), POLLIN, 0}, {limit.timer(), POLLIN, 0}}};
            if (poll(events.data(), events.size(), -1) < 0 && errno != EINTR) {
                fail("poll");
            }
            if (events[1].revents != 0) {
                return has_exited();
            }
        } else if (limit.passed(sleep_without_pidfd)) {
            return has_exited();
        }
    }
}

void child::kill() const noexcept {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
    }
}

ending child::reap() {
    ending end;
    while (wait4(pid_, &end.status, 0, &end.usage) < 0) {
        if (errno != EINTR) {
            fail("wait4");
        }
    }
    pid_ = -1;
    pidfd_.close();
    return end;
}

void child::abandon() noexcept {
    if (pid_ > 0) {
        kill();
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    pidfd_.close();
}

child fork_child(void (*in_child)(const void* context), const void* context) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        // Killed when the thread that forked it dies; a parent already gone
        // would never send the signal. Both calls are async-signal-safe
        // (getppid in POSIX, prctl in glibc's manual), as a fork of a
        // process that may have threads needs.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
            _exit(127);
        }
        in_child(context);
        _exit(127);
    }
    return child(pid);
}

temporary_file::temporary_file(const std::string& stem) {
    std::string name = testing::TempDir() + stem + ".XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int fd = mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) {
        fail("mkostemp " + name);
    }
    file_ = descriptor(fd);
    path_ = buffer.data();
}

temporary_file::~temporary_file() {
    unlink(path_.c_str());
}

} // namespace harness
