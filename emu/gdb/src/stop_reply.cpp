#include "emu/gdb/stop_reply.h"

#include "emu/gdb/hex.h"

#include <fmt/core.h>

namespace emu::gdb {
namespace {

const char* watch_name(PointKind kind) {
    switch (kind) {
    case PointKind::Read:
        return "rwatch";
    case PointKind::Access:
        return "awatch";
    default:
        return "watch";
    }
}

int signal_of(Stop::Kind kind) {
    switch (kind) {
    case Stop::Kind::Interrupted:
        return SIGNAL_INT;
    case Stop::Kind::Fault:
        return SIGNAL_SEGV;
    case Stop::Kind::Undefined:
        return SIGNAL_ILL;
    default:
        return SIGNAL_TRAP;
    }
}

} // namespace

std::vector<std::string> stop_packets(const Stop& stop) {
    std::vector<std::string> packets;
    if (!stop.message.empty()) {
        packets.push_back("O" + to_hex(stop.message + "\n"));
    }
    if (stop.kind == Stop::Kind::Exited) {
        packets.emplace_back("W00");
    } else if (stop.kind == Stop::Kind::Watchpoint) {
        packets.push_back(
            fmt::format("T{:02x}{}:{:x};", SIGNAL_TRAP, watch_name(stop.watch), stop.address));
    } else {
        packets.push_back(fmt::format("T{:02x}", signal_of(stop.kind)));
    }
    return packets;
}

} // namespace emu::gdb
