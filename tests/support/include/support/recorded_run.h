// Runs the firmware from reset, as the board would (the real main), on the simulation until a
// given virtual time, and keeps what it showed.
#pragma once

#include "sim/sim.h"
#include "support/recorder.h"

int firmware_main(); // the firmware's main, renamed for the host build

namespace support {

// Runs main until `end` or a halt. Devices and faults are set up by the caller beforehand.
Recording run_main_until(sim::Nanoseconds end);

} // namespace support
