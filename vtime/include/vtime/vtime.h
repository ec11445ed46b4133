// Virtual time, as every host model of the board counts it: nanoseconds since reset for events,
// picoseconds for bit and clock periods, so that long runs of bits add up without rounding.
#pragma once

#include <cstdint>

namespace vtime {

using Nanoseconds = int64_t;
using Picoseconds = uint64_t;

inline constexpr Nanoseconds NS_PER_MS = 1'000'000;
inline constexpr Picoseconds PS_PER_NS = 1'000;
inline constexpr Picoseconds PS_PER_SECOND = 1'000'000'000'000ULL;

// A time in seconds, for what a person reads.
[[nodiscard]] inline constexpr double seconds(Nanoseconds time) {
    return static_cast<double>(time) / 1e9;
}

} // namespace vtime
