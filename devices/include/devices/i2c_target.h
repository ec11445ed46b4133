// A device on an I2C bus, seen byte by byte as the bus master drives it. Both the simulated HAL
// (at transfer level) and the emulator's I2C1 model (at register level) drive devices through
// this interface, so one device model serves both.
#pragma once

#include "vtime/vtime.h"

#include <cstdint>

namespace devices {

using vtime::Nanoseconds;

class I2cTarget {
  public:
    I2cTarget() = default;
    I2cTarget(const I2cTarget&) = delete;
    I2cTarget& operator=(const I2cTarget&) = delete;
    I2cTarget(I2cTarget&&) = delete;
    I2cTarget& operator=(I2cTarget&&) = delete;
    virtual ~I2cTarget() = default;

    // A start or repeated start addressed this device; true to acknowledge.
    virtual bool start(bool read, Nanoseconds now) = 0;
    // A byte written by the master; true to acknowledge.
    virtual bool write(uint8_t byte, Nanoseconds now) = 0;
    // The next byte the master reads.
    virtual uint8_t read(Nanoseconds now) = 0;
    // The transaction ended with a stop.
    virtual void stop(Nanoseconds now) = 0;
};

} // namespace devices
