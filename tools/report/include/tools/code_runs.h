// The radio line's bytes as a person reads them: one line per run of equal bytes with the time
// the run started, the byte, its code name and how many there were, under a header printed
// before the first run; a byte that is no command is flagged. The tools' summary and the serial
// monitor print their runs with it.
#pragma once

#include "trace/sink.h"

#include <cstdint>
#include <optional>
#include <ostream>

namespace tools {

class CodeRuns {
  public:
    explicit CodeRuns(std::ostream& out) : out_(out) {}

    // A byte at `time`: counted into the run under way, or the start of a new one.
    void add(trace::Nanoseconds time, uint8_t byte);
    // Prints the run under way, if any; before a line of another kind, and at the end.
    void flush();

  private:
    struct Run {
        trace::Nanoseconds start;
        uint8_t byte;
        uint64_t count;
    };

    std::ostream& out_;
    std::optional<Run> run_;
    bool header_written_ = false;
};

} // namespace tools
