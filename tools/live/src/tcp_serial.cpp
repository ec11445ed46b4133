#include "tools/tcp_serial.h"

#include "tools/live_listener.h"
#include "vtime/vtime.h"

#include <fmt/format.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace tools {
namespace {

using vtime::seconds;

} // namespace

TcpSerial::TcpSerial(uint16_t port, Say say)
    : listener_(listen_for_live_line(port)), say_(std::move(say)) {
    say_(fmt::format("serial line on 127.0.0.1:{}", listener_.port()));
}

TcpSerial::~TcpSerial() {
    for (const Reader& reader : readers_) {
        (void)close(reader.fd);
    }
}

void TcpSerial::tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds /*bit_period*/) {
    take_readers();
    std::erase_if(readers_, [&](const Reader& reader) {
        if (send(reader, byte, time)) {
            return false;
        }
        (void)close(reader.fd);
        return true;
    });
}

void TcpSerial::take_readers() {
    while (const auto fd = listener_.take()) {
        const int size = SEND_BUFFER;
        (void)setsockopt(*fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        readers_.push_back({*fd, ++taken_});
    }
}

bool TcpSerial::send(const Reader& reader, uint8_t byte, trace::Nanoseconds time) {
    if (::send(reader.fd, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL) == 1) {
        return true;
    }
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) {
        say_(fmt::format("serial reader {} dropped at {:.6f} s: its buffer is full (it reads too "
                         "slowly)",
                         reader.number, seconds(time)));
    } else {
        say_(fmt::format("serial reader {} dropped at {:.6f} s: {}", reader.number, seconds(time),
                         std::generic_category().message(error)));
    }
    return false;
}

} // namespace tools
