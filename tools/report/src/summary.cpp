#include "tools/summary.h"

#include "tools/interrupt.h"
#include "vtime/vtime.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

namespace tools {
namespace {

using vtime::seconds;

} // namespace

void Summary::pa8(trace::Nanoseconds time, bool level) {
    runs_.flush();
    sensor_.pa8(time, level);
    if (level) {
        fmt::print(out_, "{:12.6f} s  PA8 high\n", seconds(time));
        return;
    }
    fmt::print(out_, "{:12.6f} s  PA8 low, rest band z {}..{} dps, y {}..{} dps\n", seconds(time),
               band_.min_z, band_.max_z, band_.min_y, band_.max_y);
}

void Summary::tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds bit_period) {
    sensor_.tx(time, byte, bit_period);
    runs_.add(time, byte);
    outcomes_.byte(time, byte);
}

void Summary::halt(trace::Nanoseconds time, std::string_view function) {
    runs_.flush();
    fmt::print(out_, "{:12.6f} s  halted in {}\n", seconds(time), function);
}

void Summary::reset(trace::Nanoseconds time, std::string_view cause) {
    runs_.flush();
    fmt::print(out_, "{:12.6f} s  reset ({})\n", seconds(time), cause);
}

void Summary::end(trace::Nanoseconds time) {
    runs_.flush();
    if (const int signal = interrupt_signal(); signal != 0) {
        fmt::print(out_, "{:12.6f} s  end of run, interrupted by {}\n", seconds(time),
                   signal_name(signal));
    } else {
        fmt::print(out_, "{:12.6f} s  end of run\n", seconds(time));
    }
    fmt::print(out_, "sensor: {}\n", sensor_.describe());
    fmt::print(out_, "accumulators at the end: movFB {}, movLR {}\n", vars_.movFB, vars_.movLR);
}

void Summary::clipped(const std::vector<devices::Mpu6050::Clipping>& spans) {
    constexpr std::size_t MOST_SHOWN = 5;
    for (std::size_t i = 0; i < spans.size() && i < MOST_SHOWN; ++i) {
        const auto& span = spans[i];
        fmt::print(out_, "the sensor read the end of its range on {} from {:.6f} s to {:.6f} s\n",
                   span.axis, seconds(span.from), seconds(span.to));
    }
    if (spans.size() > MOST_SHOWN) {
        fmt::print(out_, "and {} more such spans\n", spans.size() - MOST_SHOWN);
    }
}

void Summary::after_faults(const std::vector<devices::Fault>& faults, trace::Nanoseconds end) {
    for (const std::string& line : outcomes_.lines(faults, end)) {
        out_ << line << '\n';
    }
}

void Summary::not_shown(const std::vector<std::string>& globals) {
    if (!globals.empty()) {
        fmt::print(out_, "the firmware has no {}: shown as 0\n", fmt::join(globals, ", "));
    }
}

} // namespace tools
