// Virtual time of the simulation: nanoseconds since reset; bit and clock periods in picoseconds.
#pragma once

#include "vtime/vtime.h"

namespace sim {

using vtime::Nanoseconds;
using vtime::NS_PER_MS;
using vtime::Picoseconds;
using vtime::PS_PER_NS;

} // namespace sim
