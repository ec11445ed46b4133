// The framing of the remote protocol: "$payload#cc" with a checksum of two hex digits, '}' as
// the escape of the bytes '#', '$', '}' and '*' (each sent XOR 0x20), '+' and '-' as the
// acknowledgements and a lone 0x03 as the request to halt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace emu::gdb {

// The sum of the bytes modulo 256, as the checksum counts them.
uint8_t checksum(std::string_view bytes);
// `payload` framed, with every byte that needs it escaped.
std::string frame(std::string_view payload);

// Turns received bytes, one at a time, into what the debugger sent.
class PacketReader {
  public:
    enum class Kind : uint8_t {
        Packet,      // a whole packet with a good checksum, unescaped
        BadChecksum, // a whole packet whose checksum does not match: to be refused with '-'
        TooLong,     // a whole packet longer than the limit: dropped
        Interrupt,   // 0x03 between packets
        Ack,
        Nack,
    };
    struct Event {
        Kind kind;
        std::string payload; // for Packet
    };

    // Packets of more than `limit` payload bytes are dropped, not kept.
    explicit PacketReader(size_t limit) : limit_(limit) {}

    // The event `byte` completes, if any. Bytes between packets other than the ones above are
    // ignored; a '$' inside a packet starts it again.
    std::optional<Event> push(char byte);
    // True while a packet has begun and not ended.
    [[nodiscard]] bool inside_packet() const { return state_ != State::Idle; }

  private:
    enum class State : uint8_t { Idle, Payload, Escaped, Checksum1, Checksum2 };

    static std::optional<Event> idle(char byte);
    void payload(char byte);
    std::optional<Event> end();

    size_t limit_;
    State state_ = State::Idle;
    std::string payload_;
    bool too_long_ = false;
    uint8_t sum_ = 0;
    std::string sent_sum_;
};

} // namespace emu::gdb
