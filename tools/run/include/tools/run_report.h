// What a run of the firmware gives back to the tool that ran it, besides its events.
#pragma once

#include "devices/fault_schedule.h"
#include "devices/mpu6050.h"
#include "trace/sink.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tools {

struct RunReport {
    trace::Nanoseconds time;              // where the run ended, since reset
    std::optional<std::string> halted_in; // where the firmware stopped for good, if it did
    std::vector<std::string> warnings;    // each once, in the order first seen
    std::vector<std::string> not_shown;   // the firmware's globals the reports could not read
    std::vector<devices::Mpu6050::Clipping> clipping; // where the sensor read its range's end
    std::vector<devices::Fault> faults;               // the sensor's faults, as scheduled
    int interrupted_by = 0;                           // the signal that ended the run early, or 0
    // Writes what the image ran as an lcov tracefile, when --coverage asked for it.
    std::function<void(std::ostream&)> write_coverage;
    // Writes its cycles by call stack, when --profile asked for them, and the summary's line of
    // them.
    std::function<void(std::ostream&)> write_profile;
    std::optional<std::string> profile_line;
};

} // namespace tools
