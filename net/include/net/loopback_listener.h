// A TCP socket that listens on 127.0.0.1 only, never on another address: the GDB server and the
// live lines take theirs from here.
#pragma once

#include <cstdint>

namespace net {

struct Listening {
    int fd;        // owned by the caller
    uint16_t port; // the port bound: the one asked for, or the free one taken for 0
};

// Listens on 127.0.0.1:`port` with room for `backlog` connections waiting; a free port for 0.
// std::system_error naming the step that failed ("socket", "bind", "listen"); no socket is left
// open then.
Listening listen_on_loopback(uint16_t port, int backlog, bool nonblocking);

} // namespace net
