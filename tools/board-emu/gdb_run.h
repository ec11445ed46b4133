// board-emu --gdb: the run driven by one debugger over the GDB remote protocol.
#pragma once

#include "tools/board_run.h"
#include "tools/outputs.h"
#include "tools/run_options.h"
#include "tools/run_report.h"

#include <cstdint>
#include <functional>

namespace board_emu {

// Listens on 127.0.0.1:`port` (a free port for 0), says where on standard error, and serves one
// debugger, the core halted at its reset vector. A detach, or a debugger that goes away, lets
// the run go on to its end; a kill ends it where it is; a reset starts the board, the motion and
// the outputs again from time 0.
int run_with_gdb(const tools::RunOptions& options, const tools::BoardOptions& board_options,
                 uint16_t port);

} // namespace board_emu
