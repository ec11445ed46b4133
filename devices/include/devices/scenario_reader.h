// Reads a motion scenario's CSV form a row at a time, as far as the next row and no further, so
// that a stream (a pipe, a socket) is read only as the run needs its rows. The rules are the
// file's: the header first, rows strictly increasing in time, bounded lines, finite rates.
#pragma once

#include <devices/motion_scenario.h>

#include <cstdint>
#include <optional>
#include <streambuf>
#include <string>

namespace devices {

class ScenarioReader {
  public:
    // `max_bytes` bounds the whole input; none for a stream that may run as long as the run.
    explicit ScenarioReader(std::streambuf& in,
                            std::optional<uint64_t> max_bytes = MotionScenario::MAX_INPUT_BYTES);

    // The next row, the header read and checked first; nullopt at the end of the input.
    // ScenarioError for an input without a header, a malformed row, a time not after the row
    // before, or an input beyond the limits.
    std::optional<MotionScenario::Row> next();
    // The line last read, 1-based.
    [[nodiscard]] uint64_t line_no() const { return line_no_; }

  private:
    bool next_content_line();
    bool next_line();
    void count_byte();

    std::streambuf& in_;
    std::optional<uint64_t> max_bytes_;
    uint64_t line_no_ = 0;
    uint64_t bytes_ = 0;
    bool header_read_ = false;
    std::optional<Nanoseconds> last_time_;
    std::string line_;
};

} // namespace devices
