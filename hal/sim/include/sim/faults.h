// Faults switched on for a run. sim::reset() switches every one off.
#pragma once

#include <cstdint>
#include <optional>

namespace sim {

// A missing acknowledge at byte `byte` (0 = the first address byte) of the next transfer on
// I2C1, or of every transfer. The byte counts over everything on the wire: address bytes,
// register address, data.
struct I2cNack {
    unsigned byte = 0;
    bool every_transfer = false;
};

struct Faults {
    bool pll_never_locks = false;
    bool pllsai1_never_locks = false;
    bool i2c_filter_busy = false; // the filter calls find the I2C handle busy
    bool i2c_bus_busy = false;    // another master holds the bus
    std::optional<I2cNack> i2c_nack;
    bool uart_line_held = false;              // the USART2 transmitter never frees
    std::optional<uint32_t> usart2_kernel_hz; // replaces the selected USART2 kernel clock
};

Faults& faults();

} // namespace sim
