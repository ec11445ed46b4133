#include "tools/tcp_listener.h"

#include "tools/errors.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace tools {
namespace {

constexpr int BACKLOG = 8;

[[noreturn]] void fail(const std::string& what, uint16_t port) {
    throw WriteError("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + what + ": " +
                     std::generic_category().message(errno));
}

} // namespace

TcpListener::TcpListener(uint16_t port)
    : fd_(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0) {
        fail("socket", port);
    }
    const int yes = 1;
    (void)setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's own cast
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    socklen_t size = sizeof address;
    if (bind(fd_, generic, size) != 0 || listen(fd_, BACKLOG) != 0 ||
        getsockname(fd_, generic, &size) != 0) {
        const int error = errno;
        (void)close(fd_);
        errno = error;
        fail("bind", port);
    }
    port_ = ntohs(address.sin_port);
}

TcpListener::~TcpListener() {
    (void)close(fd_);
}

std::optional<int> TcpListener::take() const {
    const int connection = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (connection < 0) {
        return std::nullopt;
    }
    return connection;
}

} // namespace tools
