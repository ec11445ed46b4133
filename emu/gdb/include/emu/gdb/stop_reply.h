// A stop as the debugger is told of it: a console line first when the stop has a message, then
// the stop reply (T with the signal, and the kind and address of a watchpoint; W00 at the end).
#pragma once

#include "emu/gdb/debug_target.h"

#include <string>
#include <vector>

namespace emu::gdb {

// Signals as gdb numbers them.
inline constexpr int SIGNAL_INT = 2;
inline constexpr int SIGNAL_ILL = 4;
inline constexpr int SIGNAL_TRAP = 5;
inline constexpr int SIGNAL_SEGV = 11;

// The payloads to send, in order.
std::vector<std::string> stop_packets(const Stop& stop);

} // namespace emu::gdb
