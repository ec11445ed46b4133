// The server's socket: it listens on the loopback interface only, so that nothing beyond this
// machine can reach the emulated core, and takes one debugger.
#pragma once

#include "emu/gdb/channel.h"
#include "net/loopback_listener.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace emu::gdb {

// Asked while waiting and at every look for bytes: true to stop (the process was told to end),
// as if the debugger had gone.
using Abandon = std::function<bool()>;

class TcpChannel final : public Channel {
  public:
    TcpChannel(int fd, Abandon abandon) : fd_(fd), abandon_(std::move(abandon)) {}
    TcpChannel(const TcpChannel&) = delete;
    TcpChannel& operator=(const TcpChannel&) = delete;
    TcpChannel(TcpChannel&&) = delete;
    TcpChannel& operator=(TcpChannel&&) = delete;
    ~TcpChannel() override;

    std::optional<std::string> receive(bool wait) override;
    bool send(std::string_view bytes) override;

  private:
    int fd_;
    Abandon abandon_;
};

// Where a debugger connects.
class DebuggerPort {
  public:
    // Listens on 127.0.0.1:`port`, or on a free port for 0; std::system_error when it cannot.
    explicit DebuggerPort(uint16_t port) : listener_(port, 1) {}

    [[nodiscard]] uint16_t port() const { return listener_.port(); }
    // Waits for one debugger; nullptr when `abandon` says to stop waiting, std::system_error
    // when accepting fails.
    [[nodiscard]] std::unique_ptr<TcpChannel> accept(const Abandon& abandon) const;

  private:
    net::LoopbackListener listener_;
};

} // namespace emu::gdb
