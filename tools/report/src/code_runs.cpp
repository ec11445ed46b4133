#include "tools/code_runs.h"

#include "tools/command_names.h"
#include "vtime/vtime.h"

#include <fmt/ostream.h>

namespace tools {

void CodeRuns::add(trace::Nanoseconds time, uint8_t byte) {
    if (run_ && run_->byte == byte) {
        ++run_->count;
        return;
    }
    flush();
    run_ = Run{time, byte, 1};
}

void CodeRuns::flush() {
    if (!run_) {
        return;
    }
    if (!header_written_) {
        fmt::print(out_, "{:>14}  {:4}  {:12}  {}\n", "start", "byte", "code", "count");
        header_written_ = true;
    }
    const bool command = is_command(run_->byte);
    fmt::print(out_, "{:12.6f} s  0x{:02X}  {:12}  {}{}\n", vtime::seconds(run_->start), run_->byte,
               command_name(run_->byte), run_->count, command ? "" : "  not a command");
    run_.reset();
}

} // namespace tools
