// The event log: one CSV row per calibration-line change, radio byte, reset and halt, in time
// order. The rows reach the stream in large pieces, all of them by end().
#pragma once

#include <trace/sink.h>
#include <trace/text_buffer.h>

#include <ostream>

namespace trace {

class EventLog final : public Sink {
  public:
    // Writes the header `time_ns,signal,value` at once.
    explicit EventLog(std::ostream& out);

    // I2C traffic and firmware state have no rows in the log.
    void pa8(Nanoseconds time, bool level) override;
    void tx(Nanoseconds time, uint8_t byte, Picoseconds bit_period) override;
    void halt(Nanoseconds time, std::string_view function) override;
    void reset(Nanoseconds time, std::string_view cause) override;
    void end(Nanoseconds time) override;
    [[nodiscard]] bool wants_i2c() const override { return false; }
    // Hands the rows gathered so far to the stream, for a reader that follows the run.
    void hand_over() { text_.flush(); }

  private:
    void put_time(Nanoseconds time);
    void row(Nanoseconds time, std::string_view signal, std::string_view value);

    std::ostream& out_;
    TextBuffer text_;
};

} // namespace trace
