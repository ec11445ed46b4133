// Puts the whole simulation back to its reset state: virtual time 0, no tick, interrupts enabled,
// every model at its reset values, every fault off, no run end, no sink, no I2C device, and
// the HAL's tick globals and SystemCoreClock at their initial values. The firmware's own globals
// are left alone.
#pragma once

namespace sim {

void reset();

} // namespace sim
