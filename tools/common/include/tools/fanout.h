// Hands every event of a run to several writers.
#pragma once

#include "trace/sink.h"

#include <vector>

namespace tools {

class Fanout final : public trace::Sink {
  public:
    void add(trace::Sink& sink) { sinks_.push_back(&sink); }

    void pa8(trace::Nanoseconds time, bool level) override;
    void band(trace::Nanoseconds time, const trace::Band& band) override;
    void tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds bit_period) override;
    void i2c(const trace::I2cEvent& event) override;
    void variables(trace::Nanoseconds time, const trace::Variables& vars) override;
    void halt(trace::Nanoseconds time, std::string_view function) override;
    void reset(trace::Nanoseconds time, std::string_view cause) override;
    void end(trace::Nanoseconds time) override;

  private:
    std::vector<trace::Sink*> sinks_;
};

} // namespace tools
