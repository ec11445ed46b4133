// A TCP socket that listens on 127.0.0.1 only, never on another address, for the live lines of
// a run. Port 0 takes any free port; port() says which.
#pragma once

#include <cstdint>
#include <optional>

namespace tools {

class TcpListener {
  public:
    // WriteError when the port cannot be had.
    explicit TcpListener(uint16_t port);
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;
    TcpListener(TcpListener&&) = delete;
    TcpListener& operator=(TcpListener&&) = delete;
    ~TcpListener();

    [[nodiscard]] uint16_t port() const { return port_; }
    [[nodiscard]] int fd() const { return fd_; }
    // A connection waiting to be taken, as a non-blocking socket; nullopt when none waits.
    [[nodiscard]] std::optional<int> take() const;

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

} // namespace tools
