#include "tools/summary.h"

#include "tools/command_names.h"
#include "tools/interrupt.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

namespace tools {
namespace {

double seconds(trace::Nanoseconds time) {
    return static_cast<double>(time) / 1e9;
}

} // namespace

void Summary::pa8(trace::Nanoseconds time, bool level) {
    flush_run();
    if (level) {
        fmt::print(out_, "{:12.6f} s  PA8 high\n", seconds(time));
        return;
    }
    fmt::print(out_, "{:12.6f} s  PA8 low, rest band z {}..{} dps, y {}..{} dps\n", seconds(time),
               band_.min_z, band_.max_z, band_.min_y, band_.max_y);
}

void Summary::tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds /*bit_period*/) {
    if (run_ && run_->byte == byte) {
        ++run_->count;
        return;
    }
    flush_run();
    run_ = Run{time, byte, 1};
}

void Summary::halt(trace::Nanoseconds time, std::string_view function) {
    flush_run();
    fmt::print(out_, "{:12.6f} s  halted in {}\n", seconds(time), function);
}

void Summary::reset(trace::Nanoseconds time, std::string_view cause) {
    flush_run();
    fmt::print(out_, "{:12.6f} s  reset ({})\n", seconds(time), cause);
}

void Summary::end(trace::Nanoseconds time) {
    flush_run();
    if (const int signal = interrupt_signal(); signal != 0) {
        fmt::print(out_, "{:12.6f} s  end of run, interrupted by {}\n", seconds(time),
                   signal_name(signal));
        return;
    }
    fmt::print(out_, "{:12.6f} s  end of run\n", seconds(time));
}

void Summary::not_shown(const std::vector<std::string>& globals) {
    if (!globals.empty()) {
        fmt::print(out_, "the firmware has no {}: shown as 0\n", fmt::join(globals, ", "));
    }
}

void Summary::flush_run() {
    if (!run_) {
        return;
    }
    if (!header_written_) {
        fmt::print(out_, "{:>14}  {:4}  {:12}  {}\n", "start", "byte", "code", "count");
        header_written_ = true;
    }
    fmt::print(out_, "{:12.6f} s  0x{:02X}  {:12}  {}\n", seconds(run_->start), run_->byte,
               command_name(run_->byte), run_->count);
    run_.reset();
}

} // namespace tools
