// A TCP socket that listens on 127.0.0.1 only, never on another address: the GDB server, the
// live radio line and the motion producer take theirs from here. The listening socket never
// blocks: a caller waits for it to be readable (poll on fd()), then takes what waits.
#pragma once

#include <cstdint>
#include <optional>

namespace net {

class LoopbackListener {
  public:
    // Listens on 127.0.0.1:`port` with room for `backlog` connections waiting; a free port for
    // 0. std::system_error naming the step that failed ("socket", "bind", "listen"); no socket
    // is left open then.
    LoopbackListener(uint16_t port, int backlog);
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    LoopbackListener(LoopbackListener&& other) noexcept;
    LoopbackListener& operator=(LoopbackListener&&) = delete;
    ~LoopbackListener();

    // The port bound: the one asked for, or the free one taken for 0.
    [[nodiscard]] uint16_t port() const { return port_; }
    [[nodiscard]] int fd() const { return fd_; }
    // A connection waiting to be taken, as a socket of the caller's (non-blocking unless
    // `blocking`); nullopt when none waits. std::system_error when taking fails otherwise.
    [[nodiscard]] std::optional<int> take(bool blocking = false) const;

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

} // namespace net
