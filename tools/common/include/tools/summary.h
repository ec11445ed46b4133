// The report of a run for a person: the calibration line's edges with the rest band learnt by
// then, one line per run of equal bytes on the radio line, a halt if there was one, and what it
// could not show.
#pragma once

#include "trace/sink.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tools {

class Summary final : public trace::Sink {
  public:
    explicit Summary(std::ostream& out) : out_(out) {}

    void pa8(trace::Nanoseconds time, bool level) override;
    void band(trace::Nanoseconds /*time*/, const trace::Band& band) override { band_ = band; }
    void tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds bit_period) override;
    void halt(trace::Nanoseconds time, std::string_view function) override;
    void reset(trace::Nanoseconds time, std::string_view cause) override;
    void end(trace::Nanoseconds time) override;

    // Names the firmware's globals that the run could not read (its reports show 0 for them).
    void not_shown(const std::vector<std::string>& globals);

  private:
    struct Run {
        trace::Nanoseconds start;
        uint8_t byte;
        uint64_t count;
    };

    void flush_run();

    std::ostream& out_;
    std::optional<Run> run_;
    trace::Band band_{};
    bool header_written_ = false;
};

} // namespace tools
