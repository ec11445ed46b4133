// The byte stream between the server and one debugger.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace emu::gdb {

class Channel {
  public:
    Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    Channel(Channel&&) = delete;
    Channel& operator=(Channel&&) = delete;
    virtual ~Channel() = default;

    // The bytes that have come: waits for some when `wait`, else returns "" when none are
    // there; nullopt once the debugger has gone.
    virtual std::optional<std::string> receive(bool wait) = 0;
    // False when the debugger has gone.
    virtual bool send(std::string_view bytes) = 0;
};

} // namespace emu::gdb
