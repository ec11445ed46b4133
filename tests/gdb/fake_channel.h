// The debugger's side of a session for the server's tests: the chunks it sends, one per
// receive, then gone; and everything the server sent back.
#pragma once

#include "emu/gdb/channel.h"
#include "emu/gdb/packet.h"

#include <deque>
#include <string>
#include <vector>

namespace gdbtest {

class FakeChannel final : public emu::gdb::Channel {
  public:
    // Each chunk is what one receive gets; "" is a poll that finds nothing.
    explicit FakeChannel(std::deque<std::string> chunks) : chunks_(std::move(chunks)) {}

    std::optional<std::string> receive(bool /*wait*/) override {
        if (chunks_.empty()) {
            return std::nullopt;
        }
        std::string chunk = std::move(chunks_.front());
        chunks_.pop_front();
        return chunk;
    }
    bool send(std::string_view bytes) override {
        sent += bytes;
        return true;
    }

    // The payloads of the framed replies sent, in order.
    [[nodiscard]] std::vector<std::string> replies() const {
        emu::gdb::PacketReader reader(sent.size());
        std::vector<std::string> out;
        for (const char c : sent) {
            if (auto e = reader.push(c); e && e->kind == emu::gdb::PacketReader::Kind::Packet) {
                out.push_back(e->payload);
            }
        }
        return out;
    }

    std::string sent;

  private:
    std::deque<std::string> chunks_;
};

} // namespace gdbtest
