// Locks a run's virtual time to a wall clock at a chosen speed: each event the run reports waits
// until its moment on the wall clock, so that what leaves the run live (the radio line) leaves
// when it would on the board. A run that falls behind (a busy host, a slow motion producer) says
// so once and catches up by not waiting until it is back on time. Nothing is dropped or moved:
// the run's events are the same at any pace.
#pragma once

#include "trace/sink.h"

#include <functional>
#include <optional>
#include <string>

namespace tools {

// Where a pacer reads and waits for wall time, in nanoseconds from any fixed origin.
class WallClock {
  public:
    WallClock() = default;
    WallClock(const WallClock&) = delete;
    WallClock& operator=(const WallClock&) = delete;
    WallClock(WallClock&&) = delete;
    WallClock& operator=(WallClock&&) = delete;
    virtual ~WallClock() = default;

    virtual trace::Nanoseconds now() = 0;
    // Returns at `time` or later; earlier only when a signal came.
    virtual void sleep_until(trace::Nanoseconds time) = 0;
};

// What a run waits on before its events: told each virtual time the run reaches, in order.
class Pace : public trace::Sink {
  public:
    // Returns once virtual `time` may be shown. Times never go back.
    virtual void reach(trace::Nanoseconds time) = 0;

    void pa8(trace::Nanoseconds time, bool /*level*/) override { reach(time); }
    void tx(trace::Nanoseconds time, uint8_t /*byte*/, trace::Picoseconds /*bit*/) override {
        reach(time);
    }
    void i2c(const trace::I2cEvent& event) override { reach(event.time); }
    void halt(trace::Nanoseconds time, std::string_view /*function*/) override { reach(time); }
    void end(trace::Nanoseconds time) override { reach(time); }

    // Called before each wait for the wall clock: what the run has written streams out then,
    // so that a reader of a pipe sees each event as the paced run shows it.
    void before_waits(std::function<void()> flush) { before_wait_ = std::move(flush); }

  protected:
    void about_to_wait() const {
        if (before_wait_) {
            before_wait_();
        }
    }
    [[nodiscard]] const std::function<void()>& before_wait() const { return before_wait_; }

  private:
    std::function<void()> before_wait_;
};

class Pacer final : public Pace {
  public:
    using Warn = std::function<void(const std::string&)>;

    // How late a run may be before it says it has fallen behind.
    static constexpr trace::Nanoseconds LATE = 100'000'000;

    // `factor` virtual seconds pass per wall second; the wall clock starts with the first event.
    Pacer(WallClock& clock, double factor, Warn warn);

    // Waits until virtual `time` is due on the wall clock.
    void reach(trace::Nanoseconds time) override;

  private:
    [[nodiscard]] trace::Nanoseconds wall_span(trace::Nanoseconds virtual_span) const;

    WallClock& clock_;
    double factor_;
    Warn warn_;
    std::optional<trace::Nanoseconds> origin_; // wall time of virtual time 0
    bool warned_ = false;
};

} // namespace tools
