// Virtual time of the simulation: nanoseconds since reset; bit and clock periods in picoseconds.
#pragma once

#include <cstdint>

namespace sim {

using Nanoseconds = int64_t;
using Picoseconds = uint64_t;

inline constexpr Nanoseconds NS_PER_MS = 1'000'000;
inline constexpr Picoseconds PS_PER_NS = 1'000;

} // namespace sim
