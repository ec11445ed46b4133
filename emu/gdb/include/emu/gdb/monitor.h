// The commands a debugger sends with `monitor` (qRcmd): reset (in a probe's forms), halt, time
// and help.
#pragma once

#include "emu/gdb/debug_target.h"

#include <string>
#include <string_view>

namespace emu::gdb {

// Carries out `command` on `target`; the text to show on the debugger's console.
std::string monitor(std::string_view command, DebugTarget& target);

} // namespace emu::gdb
