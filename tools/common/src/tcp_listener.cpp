#include "tools/tcp_listener.h"

#include "net/loopback_listener.h"
#include "tools/errors.h"

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <system_error>

namespace tools {
namespace {

constexpr int BACKLOG = 8;

net::Listening listen_or_say(uint16_t port) {
    try {
        return net::listen_on_loopback(port, BACKLOG, true);
    } catch (const std::system_error& error) {
        throw WriteError("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                         error.what());
    }
}

} // namespace

TcpListener::TcpListener(uint16_t port) {
    const net::Listening listening = listen_or_say(port);
    fd_ = listening.fd;
    port_ = listening.port;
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
