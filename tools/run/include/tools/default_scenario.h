// The motion the tools run when they are given no scenario (scenarios/default.csv, built in).
#pragma once

#include <string_view>

namespace tools {

extern const std::string_view DEFAULT_SCENARIO;

} // namespace tools
