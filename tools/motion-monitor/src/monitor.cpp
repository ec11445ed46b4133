#include "monitor/monitor.h"

#include "tools/interrupt.h"
#include "vtime/vtime.h"

#include <fmt/ostream.h>

#include <span>

namespace monitor {
namespace {

// 9600 baud, as the firmware sends.
constexpr trace::Picoseconds BIT_PERIOD = 1'000'000'000'000 / 9600;

} // namespace

Monitor::Monitor(const Clock& clock, std::ostream& out, trace::Sink* log)
    : clock_(clock), out_(out), log_(log), runs_(out) {}

void Monitor::receive(const uint8_t* bytes, std::size_t count) {
    const trace::Nanoseconds now = clock_.now();
    if (!origin_ && count > 0) {
        origin_ = now;
    }
    for (const uint8_t byte : std::span(bytes, count)) {
        const trace::Nanoseconds time = now - *origin_;
        runs_.add(time, byte);
        stats_.add(time, byte);
        if (log_ != nullptr) {
            log_->tx(time, byte, BIT_PERIOD);
        }
    }
    out_.flush();
}

void Monitor::finish(int signal) {
    runs_.flush();
    const trace::Nanoseconds end = origin_ ? clock_.now() - *origin_ : 0;
    if (signal != 0) {
        fmt::print(out_, "{:12.6f} s  end of monitoring, interrupted by {}\n", vtime::seconds(end),
                   tools::signal_name(signal));
    } else {
        fmt::print(out_, "{:12.6f} s  end of input\n", vtime::seconds(end));
    }
    if (log_ != nullptr) {
        log_->end(end);
    }
    stats_.print(out_);
    out_.flush();
}

} // namespace monitor
