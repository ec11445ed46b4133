// Faults of the chip and the board that a run can switch on.
#pragma once

namespace emu {

struct ChipFaults {
    bool pll_never_locks = false;     // the main PLL never reports PLLRDY
    bool pllsai1_never_locks = false; // PLLSAI1 never reports PLLSAI1RDY
    bool i2c_bus_stuck = false;       // a device holds SDA low: I2C1 sees the bus busy for ever
};

} // namespace emu
