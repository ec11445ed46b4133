// Where the monitor takes the time of each byte from: the steady clock in the tool, a clock the
// tests set in virtual time.
#pragma once

#include "trace/sink.h"

namespace monitor {

class Clock {
  public:
    Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    Clock(Clock&&) = delete;
    Clock& operator=(Clock&&) = delete;
    virtual ~Clock() = default;

    // Nanoseconds from any fixed origin; never goes back.
    [[nodiscard]] virtual trace::Nanoseconds now() const = 0;
};

// std::chrono::steady_clock.
class SteadyClock final : public Clock {
  public:
    [[nodiscard]] trace::Nanoseconds now() const override;
};

} // namespace monitor
