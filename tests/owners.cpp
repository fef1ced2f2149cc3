// SPDX-License-Identifier: MIT
#include "owners.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <optional>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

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

namespace {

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

// A timerfd ready after first, then every interval if that is not zero.
descriptor armed_timer(std::chrono::nanoseconds first, std::chrono::nanoseconds interval) {
    descriptor timer(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC));
    if (!timer.is_open()) {
        fail("timerfd_create");
    }
    const auto to_timespec = [](std::chrono::nanoseconds span) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
        timespec value{};
        value.tv_sec = static_cast<time_t>(seconds.count());
        value.tv_nsec = static_cast<long>((span - seconds).count());
        return value;
    };
    const itimerspec when{to_timespec(interval), to_timespec(first)};
    // Through syscall() rather than the C library's timerfd_settime, which
    // libfaketime replaces with one that scales the time by its rate; it
    // leaves syscall() alone.
    if (syscall(timerfd_settime_call, timer.get(), 0, &when, nullptr) != 0) {
        fail("timerfd_settime");
    }
    return timer;
}

} // namespace

deadline::deadline(std::chrono::seconds after) : timer_(armed_timer(after, {})) {}

ticker::ticker(std::chrono::milliseconds interval) : timer_(armed_timer(interval, interval)) {}

void ticker::take() const {
    std::uint64_t ticks = 0;
    while (read(timer_.get(), &ticks, sizeof ticks) < 0) {
        if (errno != EINTR) {
            fail("read of a timerfd");
        }
    }
}

// ppoll, since some systems have no poll call; with no timeout, the time
// type of a 32-bit system does not matter.
#ifdef SYS_ppoll
constexpr long ppoll_call = SYS_ppoll;
#else
constexpr long ppoll_call = SYS_ppoll_time64;
#endif

void wait_for_any(std::span<pollfd> fds) {
    while (syscall(ppoll_call, fds.data(), static_cast<nfds_t>(fds.size()), nullptr, nullptr,
                   std::size_t{0}) < 0) {
        if (errno != EINTR) {
            fail("ppoll");
        }
    }
}

child::child(pid_t pid) : pid_(pid) {
#ifdef SYS_pidfd_open
    // Linux 5.3 and later; without it, wait_until looks every millisecond.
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
    // Without a pidfd, a look every millisecond.
    std::optional<ticker> tick;
    if (!pidfd_.is_open()) {
        tick.emplace(std::chrono::milliseconds(1));
    }
    for (;;) {
        if (has_exited()) {
            return true;
        }
        std::array<pollfd, 2> events{
            {{tick ? tick->timer() : pidfd_.get(), POLLIN, 0}, {limit.timer(), POLLIN, 0}}};
        wait_for_any(events);
        if (events[1].revents != 0) {
            return has_exited(); // one last look
        }
        if (tick) {
            tick->take();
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
    const pid_t pid = fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        in_child(context);
        _exit(127);
    }
    return child(pid);
}

} // namespace harness
