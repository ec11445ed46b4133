// One debugger's session with the server: packets in, replies out, the core run and stepped as
// asked, in all-stop mode. It ends when the debugger kills or detaches, when the run reaches its
// end, or when the debugger goes away.
#pragma once

#include "emu/gdb/channel.h"
#include "emu/gdb/debug_target.h"
#include "emu/gdb/packet.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace emu::gdb {

enum class SessionEnd : uint8_t { Detached, Killed, Exited, Lost };

class Session {
  public:
    // The longest packet taken, as qSupported announces it.
    static constexpr size_t PACKET_LIMIT = 0x4000;
    // The most packets held while the core runs (gdb sends none but Ctrl-C then); what comes
    // beyond them is dropped, so that a flood cannot grow the server without bound.
    static constexpr size_t HELD_WHILE_RUNNING = 16;

    Session(Channel& channel, DebugTarget& target)
        : channel_(channel), target_(target), reader_(PACKET_LIMIT) {}

    SessionEnd serve();

  private:
    std::optional<PacketReader::Event> next_event();
    bool take(const std::optional<std::string>& bytes);
    bool interrupted();
    void reply(std::string_view payload);
    std::optional<SessionEnd> handle(std::string_view packet);
    std::optional<SessionEnd> report(const Stop& stop);
    std::optional<SessionEnd> resume(std::string_view packet);
    std::string query(std::string_view packet);
    std::string flash(std::string_view packet);
    [[nodiscard]] bool in_flash(uint64_t address, uint64_t length) const;
    [[nodiscard]] std::string read_registers() const;
    std::string write_registers(std::string_view digits);
    [[nodiscard]] std::string read_register(std::string_view packet) const;
    std::string write_register(std::string_view packet);
    [[nodiscard]] std::string read_memory(std::string_view packet) const;
    std::string write_memory(std::string_view packet, bool binary);
    std::string point(std::string_view packet, bool insert);

    Channel& channel_;
    DebugTarget& target_;
    PacketReader reader_;
    std::deque<PacketReader::Event> events_;
    std::string last_reply_;
    std::string last_stop_ = "S05";
    bool lost_ = false;
};

} // namespace emu::gdb
