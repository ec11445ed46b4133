#include "sim/stop.h"

#include <fmt/format.h>

namespace sim {

Stopped::Stopped(const std::string& what, Nanoseconds time)
    : std::runtime_error(what), time_(time) {}

Halted::Halted(const std::string& function, Nanoseconds time)
    : Stopped(fmt::format("halted in {} at {} ns", function, time), time), function_(function) {}

RunEnded::RunEnded(Nanoseconds time) : Stopped(fmt::format("run ended at {} ns", time), time) {}

} // namespace sim
