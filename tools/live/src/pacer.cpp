/*
 * Holds each event until its wall time, counted from an origin fixed at the first event, so
 * rounding and late wake-ups do not add up.
 */
#include "tools/pacer.h"

#include "tools/interrupt.h"
#include "vtime/vtime.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

namespace tools {
namespace {

using vtime::seconds;

} // namespace

Pacer::Pacer(WallClock& clock, double factor, Warn warn)
    : clock_(clock), factor_(factor), warn_(std::move(warn)) {}

trace::Nanoseconds Pacer::wall_span(trace::Nanoseconds virtual_span) const {
    return std::llround(static_cast<double>(virtual_span) / factor_);
}

// An interrupted run goes to its end without waiting.
void Pacer::reach(trace::Nanoseconds time) {
    if (interrupt_signal() != 0) {
        return;
    }
    const trace::Nanoseconds wall = clock_.now();
    if (!origin_) {
        // At factor 2, a first event at virtual 4 s and wall 10 s puts the origin at 8 s; virtual
        // 6 s is then due at 11 s.
        origin_ = wall - wall_span(time);
    }
    const trace::Nanoseconds due = *origin_ + wall_span(time);
    if (wall < due) {
        about_to_wait();
        clock_.sleep_until(due);
        return;
    }
    if (wall - due > LATE && !warned_) {
        warned_ = true;
        warn_(fmt::format("running {:.3f} s behind real time at {:.6f} s; catching up",
                          seconds(wall - due), seconds(time)));
    }
}

} // namespace tools
