// What the firmware sent after each fault of a schedule (--faults), for the summary: the radio
// line's runs of one code are kept (one entry a change of code, so a long run keeps few), and at
// the end each fault gets its line: "sensor lost at 12.500 s: the command stayed MOV_FB_PLUS for
// the remaining 7.500 s", or the code it became and when, or that no byte followed.
#pragma once

#include "devices/fault_schedule.h"
#include "trace/sink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

class FaultOutcomes {
  public:
    void byte(trace::Nanoseconds time, uint8_t byte);
    [[nodiscard]] std::vector<std::string> lines(const std::vector<devices::Fault>& faults,
                                                 trace::Nanoseconds end) const;

  private:
    struct Run {
        trace::Nanoseconds start;
        trace::Nanoseconds last;
        uint8_t byte;
    };
    [[nodiscard]] std::string outcome(trace::Nanoseconds from, trace::Nanoseconds to,
                                      bool to_the_end) const;

    std::vector<Run> runs_;
};

} // namespace tools
