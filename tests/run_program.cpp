#include "run_program.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

void make_pipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0) {
        fail("pipe2");
    }
}

} // namespace

run_result run_program(const std::string& path, const std::string& input, const char* stdout_path) {
    int in[2], out[2], err[2];
    make_pipe(in);
    make_pipe(out);
    make_pipe(err);

    int out_file = -1;
    if (stdout_path != nullptr) {
        out_file = open(stdout_path, O_WRONLY | O_CLOEXEC);
        if (out_file < 0) {
            fail(stdout_path);
        }
    }

    // The program may stop reading before the end of its input; that must not
    // kill the test with SIGPIPE.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    sigaction(SIGPIPE, &ignore, &previous);

    const pid_t pid = fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        dup2(in[0], STDIN_FILENO);
        dup2(out_file >= 0 ? out_file : out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (out_file >= 0) {
        close(out_file);
    }

    run_result result;
    std::size_t written = 0;
    // Non-blocking, so that a large input never stalls while the program
    // waits for its output to be read.
    int to_child = in[1];
    fcntl(to_child, F_SETFL, fcntl(to_child, F_GETFL) | O_NONBLOCK);
    if (input.empty()) {
        close(to_child);
        to_child = -1;
    }
    int from_out = out[0], from_err = err[0];
    char buffer[65536];
    while (to_child >= 0 || from_out >= 0 || from_err >= 0) {
        pollfd fds[3] = {{to_child, POLLOUT, 0}, {from_out, POLLIN, 0}, {from_err, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("poll");
        }
        if (to_child >= 0 && fds[0].revents != 0) {
            const ssize_t n = write(to_child, input.data() + written, input.size() - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            }
            if ((n < 0 && errno != EINTR && errno != EAGAIN) || written == input.size()) {
                close(to_child);
                to_child = -1;
            }
        }
        for (int i = 1; i < 3; ++i) {
            int& fd = i == 1 ? from_out : from_err;
            if (fd < 0 || fds[i].revents == 0) {
                continue;
            }
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 1 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fd);
                fd = -1;
            }
        }
    }

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            fail("waitpid");
        }
    }
    sigaction(SIGPIPE, &previous, nullptr);
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.status = 128 + WTERMSIG(status);
    }
    return result;
}

void expect_output(const std::string& path, const std::string& input, const std::string& out) {
    const run_result r = run_program(path, input);
    const std::string shown = "input: " + testing::PrintToString(input);
    EXPECT_EQ(r.out, out) << shown;
    EXPECT_EQ(r.err, "") << shown;
    EXPECT_EQ(r.status, 0) << shown;
}

void expect_status_on_full_disk(const std::string& path, const std::string& input, int status) {
    const run_result r = run_program(path, input, "/dev/full");
    const std::string shown = "input: " + testing::PrintToString(input);
    EXPECT_EQ(r.status, status) << shown;
    EXPECT_EQ(r.err, "") << shown;
}
