#include "emu/gdb/packet.h"

#include "emu/gdb/hex.h"

namespace emu::gdb {
namespace {

constexpr char ESCAPE = '}';
constexpr char ESCAPE_XOR = 0x20;
constexpr char INTERRUPT = 0x03;

bool needs_escape(char c) {
    return c == '#' || c == '$' || c == ESCAPE || c == '*';
}

} // namespace

uint8_t checksum(std::string_view bytes) {
    unsigned sum = 0;
    for (const char c : bytes) {
        sum += static_cast<uint8_t>(c);
    }
    return static_cast<uint8_t>(sum);
}

std::string frame(std::string_view payload) {
    std::string body;
    body.reserve(payload.size() + 8);
    for (const char c : payload) {
        if (needs_escape(c)) {
            body += ESCAPE;
            body += static_cast<char>(c ^ ESCAPE_XOR);
        } else {
            body += c;
        }
    }
    const uint8_t sum = checksum(body);
    return "$" + body + "#" + to_hex(std::span<const uint8_t>(&sum, 1));
}

std::optional<PacketReader::Event> PacketReader::push(char byte) {
    if (byte == '$') { // a packet begins, also in place of one that never ended
        state_ = State::Payload;
        payload_.clear();
        too_long_ = false;
        sum_ = 0;
        return std::nullopt;
    }
    switch (state_) {
    case State::Idle:
        return idle(byte);
    case State::Payload:
    case State::Escaped:
        payload(byte);
        return std::nullopt;
    case State::Checksum1:
        sent_sum_ = byte;
        state_ = State::Checksum2;
        return std::nullopt;
    case State::Checksum2:
        sent_sum_ += byte;
        return end();
    }
    return std::nullopt;
}

std::optional<PacketReader::Event> PacketReader::idle(char byte) {
    switch (byte) {
    case INTERRUPT:
        return Event{Kind::Interrupt, {}};
    case '+':
        return Event{Kind::Ack, {}};
    case '-':
        return Event{Kind::Nack, {}};
    default:
        return std::nullopt;
    }
}

void PacketReader::payload(char byte) {
    if (state_ == State::Payload && byte == '#') {
        state_ = State::Checksum1;
        return;
    }
    sum_ = static_cast<uint8_t>(sum_ + static_cast<uint8_t>(byte));
    if (state_ == State::Payload && byte == ESCAPE) {
        state_ = State::Escaped;
        return;
    }
    const char plain = state_ == State::Escaped ? static_cast<char>(byte ^ ESCAPE_XOR) : byte;
    state_ = State::Payload;
    if (payload_.size() < limit_) {
        payload_ += plain;
    } else {
        too_long_ = true;
    }
}

std::optional<PacketReader::Event> PacketReader::end() {
    state_ = State::Idle;
    if (too_long_) {
        payload_.clear();
        return Event{Kind::TooLong, {}};
    }
    const auto sent = parse_number(sent_sum_);
    if (!sent || *sent != sum_) {
        payload_.clear();
        return Event{Kind::BadChecksum, {}};
    }
    return Event{Kind::Packet, std::move(payload_)};
}

} // namespace emu::gdb
