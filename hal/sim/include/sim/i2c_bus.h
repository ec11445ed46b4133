// The I2C1 bus: devices by 7-bit address, and the peripheral's settings. An address with no
// device does not acknowledge.
#pragma once

#include "devices/i2c_target.h"

#include <cstdint>

namespace sim {

// The device stays attached until detached or until sim::reset(); it must outlive that.
void attach_i2c1_device(uint8_t address, devices::I2cTarget& device);
void detach_i2c1_device(uint8_t address);

struct I2cPeripheral {
    bool enabled = false;
    bool ten_bit = false; // addresses in 10-bit mode
    uint32_t timingr = 0;
    bool analog_filter = true;
    uint32_t digital_filter = 0;
};

const I2cPeripheral& i2c1();

} // namespace sim
