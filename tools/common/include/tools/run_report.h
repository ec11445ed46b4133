// What a run of the firmware gives back to the tool that ran it, besides its events.
#pragma once

#include "trace/sink.h"

#include <optional>
#include <string>
#include <vector>

namespace tools {

struct RunReport {
    trace::Nanoseconds time;              // where the run ended, since reset
    std::optional<std::string> halted_in; // where the firmware stopped for good, if it did
    std::vector<std::string> warnings;    // each once, in the order first seen
    std::vector<std::string> not_shown;   // the firmware's globals the reports could not read
};

} // namespace tools
