#include "emu/gdb/tcp_channel.h"

#include <array>
#include <cerrno>
#include <system_error>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace emu::gdb {
namespace {

constexpr size_t CHUNK = 4096;
// How often a wait looks whether to stop waiting.
constexpr int WAIT_MS = 100;

[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Waits until `fd` can be read: 1 when it can, 0 when `abandon` said to stop waiting (or, without
// `wait`, nothing is there), -1 on an error.
int wait_readable(int fd, bool wait, const Abandon& abandon) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int ready = poll(&p, 1, wait ? WAIT_MS : 0);
        if (ready > 0) {
            return 1;
        }
        if (ready < 0 && errno != EINTR) {
            return -1;
        }
        if (!wait || abandon()) {
            return 0;
        }
    }
}

} // namespace

TcpChannel::~TcpChannel() {
    close(fd_);
}

std::optional<std::string> TcpChannel::receive(bool wait) {
    if (abandon_()) {
        return std::nullopt;
    }
    const int ready = wait_readable(fd_, wait, abandon_);
    if (ready < 0 || (ready == 0 && wait)) {
        return std::nullopt;
    }
    if (ready == 0) {
        return std::string();
    }
    std::array<char, CHUNK> buffer{};
    ssize_t got = 0;
    do {
        got = recv(fd_, buffer.data(), buffer.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        return std::nullopt;
    }
    return std::string(buffer.data(), static_cast<size_t>(got));
}

bool TcpChannel::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

std::unique_ptr<TcpChannel> DebuggerPort::accept(const Abandon& abandon) const {
    std::optional<int> taken;
    while (!taken) {
        const int ready = wait_readable(listener_.fd(), true, abandon);
        if (ready < 0) {
            fail("poll");
        }
        if (ready == 0) {
            return nullptr;
        }
        taken = listener_.take(true);
    }
    const int fd = *taken;
    const int on = 1;
    (void)setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return std::make_unique<TcpChannel>(fd, abandon);
}

} // namespace emu::gdb
