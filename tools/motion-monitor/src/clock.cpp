#include "monitor/clock.h"

#include <chrono>
#include <cmath>

namespace monitor {

trace::Nanoseconds SteadyClock::now() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

trace::Nanoseconds PacedClock::now() const {
    return std::llround(static_cast<double>(wall_.now() - origin_) * factor_);
}

} // namespace monitor
