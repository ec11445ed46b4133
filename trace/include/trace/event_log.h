// The event log: one CSV row per calibration-line change, radio byte and halt, in time order.
#pragma once

#include <trace/sink.h>

#include <ostream>

namespace trace {

class EventLog final : public Sink {
  public:
    // Writes the header `time_ns,signal,value` at once.
    explicit EventLog(std::ostream& out);

    void pa8(Nanoseconds time, bool level, const Band& band) override;
    void tx(Nanoseconds time, uint8_t byte, Picoseconds bit_period) override;
    // I2C traffic and firmware variables have no rows in the log.
    void i2c(const I2cEvent& event) override;
    void variables(Nanoseconds time, const Variables& vars) override;
    void halt(Nanoseconds time, std::string_view function) override;
    void end(Nanoseconds time) override;

  private:
    std::ostream& out_;
};

} // namespace trace
