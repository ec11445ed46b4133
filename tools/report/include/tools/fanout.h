// Hands every event of a run to several writers.
#pragma once

#include "trace/sink.h"

#include <vector>

namespace tools {

class Fanout final : public trace::Sink {
  public:
    // A sink is asked here whether it wants the I2C events: a fan-out added takes no more sinks.
    void add(trace::Sink& sink);

    void pa8(trace::Nanoseconds time, bool level) override;
    void band(trace::Nanoseconds time, const trace::Band& band) override;
    void tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds bit_period) override;
    void i2c(const trace::I2cEvent& event) override;
    void i2c_events(std::span<const trace::I2cEvent> events) override;
    void variables(trace::Nanoseconds time, const trace::Variables& vars) override;
    void halt(trace::Nanoseconds time, std::string_view function) override;
    void reset(trace::Nanoseconds time, std::string_view cause) override;
    void end(trace::Nanoseconds time) override;
    // Whether any of its sinks does.
    [[nodiscard]] bool wants_i2c() const override { return !i2c_sinks_.empty(); }

  private:
    std::vector<trace::Sink*> sinks_;
    std::vector<trace::Sink*> i2c_sinks_; // those of sinks_ that look at the I2C events
};

} // namespace tools
