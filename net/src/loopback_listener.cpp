#include "net/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace net {
namespace {

[[noreturn]] void fail(int fd, const char* step) {
    const int error = errno;
    if (fd >= 0) {
        (void)close(fd);
    }
    throw std::system_error(error, std::generic_category(), step);
}

} // namespace

LoopbackListener::LoopbackListener(uint16_t port, int backlog) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        fail(fd, "socket");
    }
    const int yes = 1;
    (void)setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's own cast
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    socklen_t size = sizeof address;
    if (bind(fd, generic, size) != 0) {
        fail(fd, "bind");
    }
    if (listen(fd, backlog) != 0 || getsockname(fd, generic, &size) != 0) {
        fail(fd, "listen");
    }
    fd_ = fd;
    port_ = ntohs(address.sin_port);
}

LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept
    : fd_(other.fd_), port_(other.port_) {
    other.fd_ = -1;
}

LoopbackListener::~LoopbackListener() {
    if (fd_ >= 0) {
        (void)close(fd_);
    }
}

// A connection that went before it was taken, or a signal, leaves nothing to take.
std::optional<int> LoopbackListener::take(bool blocking) const {
    const int connection =
        accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK));
    if (connection >= 0) {
        return connection;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
        return std::nullopt;
    }
    throw std::system_error(errno, std::generic_category(), "accept");
}

} // namespace net
