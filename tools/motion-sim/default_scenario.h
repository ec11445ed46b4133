// The motion motion-sim runs when it is given no scenario (scenarios/default.csv, built in).
#pragma once

#include <string_view>

namespace motion_sim {

extern const std::string_view default_scenario;

} // namespace motion_sim
