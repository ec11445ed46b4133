#include "emu/gdb/session.h"

#include "emu/gdb/hex.h"
#include "emu/gdb/memory_map_xml.h"
#include "emu/gdb/monitor.h"
#include "emu/gdb/stop_reply.h"
#include "emu/gdb/target_description.h"

#include <fmt/core.h>

#include <algorithm>
#include <vector>

namespace emu::gdb {
namespace {

constexpr std::string_view ERROR = "E01";
constexpr std::string_view OK = "OK";
constexpr uint8_t ERASED = 0xFF; // what an erased flash byte reads

// "ADDR,LEN" at the start of `text`, and what follows it.
struct Span {
    uint64_t address;
    uint64_t length;
    std::string_view rest;
};

std::optional<Span> parse_span(std::string_view text) {
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    const size_t end = std::min(text.find_first_of(":;", comma), text.size());
    const auto address = parse_number(text.substr(0, comma));
    const auto length = parse_number(text.substr(comma + 1, end - comma - 1));
    if (!address || !length || *address > UINT32_MAX || *length > UINT32_MAX) {
        return std::nullopt;
    }
    return Span{*address, *length, text.substr(std::min(end + 1, text.size()))};
}

bool starts(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// "ANNEX:OFFSET,LENGTH" of a qXfer read: a chunk of `xml` if the annex is `name`, 'l' marking the
// last one.
std::string xfer_chunk(std::string_view request, std::string_view name, std::string_view xml) {
    const size_t colon = request.find(':');
    if (colon == std::string_view::npos || request.substr(0, colon) != name) {
        return std::string(ERROR);
    }
    const auto span = parse_span(request.substr(colon + 1));
    if (!span || span->address > xml.size()) {
        return std::string(ERROR);
    }
    const std::string_view chunk = xml.substr(span->address, span->length);
    const bool last = span->address + chunk.size() >= xml.size();
    return (last ? "l" : "m") + std::string(chunk);
}

} // namespace

SessionEnd Session::serve() {
    for (;;) {
        const auto event = next_event();
        if (!event) {
            return SessionEnd::Lost;
        }
        switch (event->kind) {
        case PacketReader::Kind::Ack:
        case PacketReader::Kind::Interrupt: // halted already
            break;
        case PacketReader::Kind::Nack:
            if (!last_reply_.empty()) {
                channel_.send(last_reply_);
            }
            break;
        case PacketReader::Kind::BadChecksum:
            channel_.send("-");
            break;
        case PacketReader::Kind::TooLong:
            channel_.send("+");
            reply(ERROR);
            break;
        case PacketReader::Kind::Packet:
            channel_.send("+");
            if (const auto end = handle(event->payload)) {
                return *end;
            }
            break;
        }
        if (lost_) {
            return SessionEnd::Lost;
        }
    }
}

std::optional<PacketReader::Event> Session::next_event() {
    while (events_.empty()) {
        if (!take(channel_.receive(true))) {
            return std::nullopt;
        }
    }
    PacketReader::Event event = std::move(events_.front());
    events_.pop_front();
    return event;
}

// Turns the bytes received into events; false once the debugger has gone.
bool Session::take(const std::optional<std::string>& bytes) {
    if (!bytes) {
        lost_ = true;
        return false;
    }
    for (const char c : *bytes) {
        if (auto event = reader_.push(c)) {
            events_.push_back(std::move(*event));
        }
    }
    return true;
}

// While the core runs: true when the debugger asked for a halt, or has gone.
bool Session::interrupted() {
    if (!take(channel_.receive(false))) {
        return true;
    }
    const auto found = std::find_if(events_.begin(), events_.end(), [](const auto& e) {
        return e.kind == PacketReader::Kind::Interrupt;
    });
    if (found == events_.end()) {
        if (events_.size() > HELD_WHILE_RUNNING) {
            events_.resize(HELD_WHILE_RUNNING);
        }
        return false;
    }
    events_.erase(found);
    return true;
}

void Session::reply(std::string_view payload) {
    last_reply_ = frame(payload);
    if (!channel_.send(last_reply_)) {
        lost_ = true;
    }
}

std::optional<SessionEnd> Session::handle(std::string_view packet) {
    const char command = packet.empty() ? '\0' : packet.front();
    const std::string_view args = packet.substr(std::min<size_t>(1, packet.size()));
    switch (command) {
    case '?':
        reply(last_stop_);
        return std::nullopt;
    case 'c':
    case 'C':
    case 's':
    case 'S':
        return resume(packet);
    case 'k':
        return SessionEnd::Killed;
    case 'D':
        reply(OK);
        return SessionEnd::Detached;
    case 'v':
        if (starts(packet, "vKill")) {
            reply(OK);
            return SessionEnd::Killed;
        }
        reply(flash(packet));
        return std::nullopt;
    case 'g':
        reply(read_registers());
        return std::nullopt;
    case 'G':
        reply(write_registers(args));
        return std::nullopt;
    case 'p':
        reply(read_register(args));
        return std::nullopt;
    case 'P':
        reply(write_register(args));
        return std::nullopt;
    case 'm':
        reply(read_memory(args));
        return std::nullopt;
    case 'M':
    case 'X':
        reply(write_memory(args, command == 'X'));
        return std::nullopt;
    case 'Z':
    case 'z':
        reply(point(args, command == 'Z'));
        return std::nullopt;
    case 'H':
    case 'T':
        reply(OK);
        return std::nullopt;
    case 'q':
        reply(query(packet));
        return std::nullopt;
    default:
        reply("");
        return std::nullopt;
    }
}

// c and s, with the signal of C and S ignored and an address to resume at taken.
std::optional<SessionEnd> Session::resume(std::string_view packet) {
    const bool step = packet.front() == 's' || packet.front() == 'S';
    std::string_view args = packet.substr(1);
    if (packet.front() == 'C' || packet.front() == 'S') {
        const size_t semicolon = args.find(';');
        args =
            semicolon == std::string_view::npos ? std::string_view() : args.substr(semicolon + 1);
    }
    if (!args.empty()) {
        const auto address = parse_number(args);
        if (!address) {
            reply(ERROR);
            return std::nullopt;
        }
        target_.write_register(reg::PC, *address);
    }
    const Stop stop = step ? target_.step() : target_.resume([this] { return interrupted(); });
    return report(stop);
}

std::optional<SessionEnd> Session::report(const Stop& stop) {
    if (lost_) {
        return SessionEnd::Lost;
    }
    const std::vector<std::string> packets = stop_packets(stop);
    for (const std::string& p : packets) {
        reply(p);
    }
    last_stop_ = packets.back();
    if (stop.kind == Stop::Kind::Exited) {
        return SessionEnd::Exited;
    }
    return std::nullopt;
}

std::string Session::query(std::string_view packet) {
    if (starts(packet, "qSupported")) {
        return fmt::format("PacketSize={:x};qXfer:features:read+;qXfer:memory-map:read+",
                           PACKET_LIMIT);
    }
    if (starts(packet, "qXfer:features:read:")) {
        return xfer_chunk(packet.substr(std::string_view("qXfer:features:read:").size()),
                          "target.xml", target_xml());
    }
    if (starts(packet, "qXfer:memory-map:read:")) {
        return xfer_chunk(packet.substr(std::string_view("qXfer:memory-map:read:").size()), "",
                          memory_map_xml(target_.memory_map()));
    }
    if (starts(packet, "qAttached")) {
        return "1";
    }
    if (starts(packet, "qSymbol")) {
        return std::string(OK);
    }
    if (starts(packet, "qRcmd,")) {
        const auto command = from_hex(packet.substr(std::string_view("qRcmd,").size()));
        if (!command) {
            return std::string(ERROR);
        }
        return to_hex(monitor(std::string(command->begin(), command->end()), target_));
    }
    return "";
}

std::string Session::read_registers() const {
    std::string out;
    for (int n = 0; n < reg::COUNT; ++n) {
        out += le_hex(target_.read_register(n), register_size(n));
    }
    return out;
}

std::string Session::write_registers(std::string_view digits) {
    std::vector<uint64_t> values;
    size_t at = 0;
    for (int n = 0; n < reg::COUNT; ++n) {
        const size_t width = register_size(n) * 2;
        const auto value =
            from_le_hex(digits.substr(std::min(at, digits.size()), width), register_size(n));
        if (!value) {
            return std::string(ERROR);
        }
        values.push_back(*value);
        at += width;
    }
    for (int n = 0; n < reg::COUNT; ++n) {
        target_.write_register(n, values[static_cast<size_t>(n)]);
    }
    return std::string(OK);
}

std::string Session::read_register(std::string_view packet) const {
    const auto n = parse_number(packet);
    if (!n || *n >= reg::COUNT) {
        return std::string(ERROR);
    }
    const int number = static_cast<int>(*n);
    return le_hex(target_.read_register(number), register_size(number));
}

std::string Session::write_register(std::string_view packet) {
    const size_t equals = packet.find('=');
    const auto n = parse_number(packet.substr(0, equals));
    if (equals == std::string_view::npos || !n || *n >= reg::COUNT) {
        return std::string(ERROR);
    }
    const int number = static_cast<int>(*n);
    const auto value = from_le_hex(packet.substr(equals + 1), register_size(number));
    if (!value) {
        return std::string(ERROR);
    }
    target_.write_register(number, *value);
    return std::string(OK);
}

std::string Session::read_memory(std::string_view packet) const {
    const auto span = parse_span(packet);
    if (!span) {
        return std::string(ERROR);
    }
    std::vector<uint8_t> bytes(std::min<uint64_t>(span->length, PACKET_LIMIT / 2));
    if (!target_.read_memory(static_cast<uint32_t>(span->address), bytes)) {
        return std::string(ERROR);
    }
    return to_hex(bytes);
}

std::string Session::write_memory(std::string_view packet, bool binary) {
    const auto span = parse_span(packet);
    if (!span) {
        return std::string(ERROR);
    }
    std::vector<uint8_t> bytes;
    if (binary) {
        bytes.assign(span->rest.begin(), span->rest.end());
    } else if (auto decoded = from_hex(span->rest)) {
        bytes = std::move(*decoded);
    } else {
        return std::string(ERROR);
    }
    if (bytes.size() != span->length) {
        return std::string(ERROR);
    }
    if (!bytes.empty() && !target_.write_memory(static_cast<uint32_t>(span->address), bytes)) {
        return std::string(ERROR);
    }
    return std::string(OK);
}

// True when [address, address + length) lies in one flash region of the target's map.
bool Session::in_flash(uint64_t address, uint64_t length) const {
    const std::vector<MemoryRegion> regions = target_.memory_map();
    return std::any_of(regions.begin(), regions.end(), [&](const MemoryRegion& region) {
        return region.type == MemoryRegion::Type::Flash && address >= region.start &&
               address + length <= uint64_t{region.start} + region.length;
    });
}

// A load into flash, as the memory map makes gdb send it: vFlashErase:ADDR,LENGTH (the bytes set
// to an erased flash's 0xFF), vFlashWrite:ADDR:BYTES, vFlashDone; each span within flash. Any
// other v packet is not supported.
std::string Session::flash(std::string_view packet) {
    if (starts(packet, "vFlashErase:")) {
        const auto span = parse_span(packet.substr(std::string_view("vFlashErase:").size()));
        if (!span || !in_flash(span->address, span->length)) {
            return std::string(ERROR);
        }
        const std::vector<uint8_t> erased(span->length, ERASED);
        const bool done =
            erased.empty() || target_.write_memory(static_cast<uint32_t>(span->address), erased);
        return std::string(done ? OK : ERROR);
    }
    if (starts(packet, "vFlashWrite:")) {
        const std::string_view args = packet.substr(std::string_view("vFlashWrite:").size());
        const size_t colon = args.find(':');
        const auto address = parse_number(args.substr(0, colon));
        if (colon == std::string_view::npos || !address || *address > UINT32_MAX) {
            return std::string(ERROR);
        }
        const std::string_view data = args.substr(colon + 1);
        if (!in_flash(*address, data.size())) {
            return std::string(ERROR);
        }
        const std::vector<uint8_t> bytes(data.begin(), data.end());
        const bool done =
            bytes.empty() || target_.write_memory(static_cast<uint32_t>(*address), bytes);
        return std::string(done ? OK : ERROR);
    }
    if (packet == "vFlashDone") {
        return std::string(OK);
    }
    return "";
}

// "TYPE,ADDR,KIND" of Z and z; an unknown type is answered empty, as not supported.
std::string Session::point(std::string_view packet, bool insert) {
    const size_t comma = packet.find(',');
    const auto type = parse_number(packet.substr(0, comma));
    if (comma == std::string_view::npos || !type) {
        return std::string(ERROR);
    }
    if (*type > static_cast<uint64_t>(PointKind::Access)) {
        return "";
    }
    const auto span = parse_span(packet.substr(comma + 1));
    if (!span) {
        return std::string(ERROR);
    }
    const auto kind = static_cast<PointKind>(*type);
    const auto address = static_cast<uint32_t>(span->address);
    const auto length = static_cast<uint32_t>(span->length);
    const bool done = insert ? target_.insert_point(kind, address, length)
                             : target_.remove_point(kind, address, length);
    return std::string(done ? OK : ERROR);
}

} // namespace emu::gdb
