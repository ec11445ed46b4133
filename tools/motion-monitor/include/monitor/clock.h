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

// The board's time on a line that a run paced `factor` times as fast as real time serves: the
// wall time since the clock was made, times `factor`.
class PacedClock final : public Clock {
  public:
    PacedClock(const Clock& wall, double factor)
        : wall_(wall), factor_(factor), origin_(wall.now()) {}

    [[nodiscard]] trace::Nanoseconds now() const override;

  private:
    const Clock& wall_;
    double factor_;
    trace::Nanoseconds origin_;
};

} // namespace monitor
