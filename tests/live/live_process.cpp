#include "live_process.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace live_test {

const std::vector<Tool>& tools() {
    static const std::vector<Tool> both{{"MotionSim", MOTION_SIM},
                                        {"BoardEmu", std::string(BOARD_EMU) + " " + FIRMWARE_ELF}};
    return both;
}

int try_connect(uint16_t port, int receive_buffer) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (receive_buffer > 0) {
        EXPECT_EQ(setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer), 0);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's own cast
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        (void)close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int connect_to(uint16_t port, int receive_buffer) {
    const int fd = try_connect(port, receive_buffer);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    return fd;
}

std::vector<uint8_t> tx_bytes(const std::string& log, int64_t from) {
    std::vector<uint8_t> bytes;
    std::istringstream rows(log);
    for (std::string row; std::getline(rows, row);) {
        const auto signal = row.find(",tx,");
        if (signal != std::string::npos && std::stoll(row.substr(0, signal)) >= from) {
            bytes.push_back(static_cast<uint8_t>(std::stoi(row.substr(signal + 4))));
        }
    }
    return bytes;
}

LiveProcess::LiveProcess(const std::string& command, const Scratch& scratch) {
    (void)std::signal(SIGPIPE, SIG_IGN); // a tool that has ended fails a write, named
    std::array<int, 2> in{};
    std::array<int, 2> err{};
    EXPECT_EQ(pipe(in.data()), 0);
    EXPECT_EQ(pipe(err.data()), 0);
    posix_spawn_file_actions_t actions{};
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    for (const int fd : {in[0], in[1], err[0], err[1]}) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    std::string line = "exec " + command + " >" + scratch.file("stdout").string();
    std::string sh = "sh";
    std::string dash_c = "-c";
    std::vector<char*> argv{sh.data(), dash_c.data(), line.data(), nullptr};
    EXPECT_EQ(posix_spawnp(&pid_, "sh", &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    (void)close(in[0]);
    (void)close(err[1]);
    input_ = in[1];
    error_ = err[0];
}

LiveProcess::~LiveProcess() {
    if (pid_ > 0) {
        (void)wait();
    }
    (void)close(error_);
}

bool LiveProcess::read_some() {
    std::array<char, 4096> buffer{};
    const ssize_t got = read(error_, buffer.data(), buffer.size());
    if (got <= 0) {
        return false;
    }
    err_.append(buffer.data(), static_cast<std::size_t>(got));
    return true;
}

std::string LiveProcess::after(std::string_view marker) {
    for (;;) {
        const auto at = err_.find(marker, seen_);
        const auto end = at == std::string::npos ? at : err_.find('\n', at);
        if (end != std::string::npos) {
            seen_ = end + 1;
            return err_.substr(at + marker.size(), end - at - marker.size());
        }
        if (!read_some()) {
            return {};
        }
    }
}

void LiveProcess::write(std::string_view text) const {
    while (!text.empty()) {
        const ssize_t put = ::write(input_, text.data(), text.size());
        if (put <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(put));
    }
}

void LiveProcess::close_input() {
    if (input_ >= 0) {
        (void)close(input_);
        input_ = -1;
    }
}

void LiveProcess::signal(int number) const {
    // Never kill(-1, ...): that would signal every process of the user.
    ASSERT_TRUE(running()) << "a signal to a tool already waited for";
    EXPECT_EQ(kill(pid_, number), 0);
}

bool LiveProcess::read_to_end_within(int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{.fd = error_, .events = POLLIN, .revents = 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        if (!read_some()) {
            return true;
        }
    }
}

void LiveProcess::end_with(int number) {
    constexpr int GRACE_MS = 10'000;
    signal(number);
    if (!read_to_end_within(GRACE_MS)) {
        signal(number);
        if (!read_to_end_within(GRACE_MS)) {
            signal(SIGKILL);
        }
    }
    (void)wait();
}

int LiveProcess::wait() {
    close_input();
    while (read_some()) {
    }
    int raw = 0;
    EXPECT_EQ(waitpid(pid_, &raw, 0), pid_);
    pid_ = -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

} // namespace live_test
