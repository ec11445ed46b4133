// What a run shows to the outside, reported as it happens: the PA8 line, the bytes on USART2 TX,
// the I2C1 bus conditions, a halt and the end of the run. Every callback does nothing unless
// overridden; a listener stays registered until removed or until sim::reset().
#pragma once

#include "sim/time.h"

#include <cstdint>
#include <string_view>

namespace sim {

// One condition on the I2C bus. A byte is 8 data bits and the acknowledge bit, clocked from
// `time` (its first SCL low) at `scl_period`; `ack` is true when the receiver pulled SDA low.
struct I2cEvent {
    enum class Kind { Start, Restart, Byte, Stop };
    Kind kind;
    Nanoseconds time;
    uint8_t value = 0;
    bool ack = false;
    Picoseconds scl_period = 0;
};

class Listener {
  public:
    Listener() = default;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    Listener(Listener&&) = delete;
    Listener& operator=(Listener&&) = delete;
    virtual ~Listener() = default;

    // PA8 is driven to `level`; the first call is its first drive.
    virtual void pa8(Nanoseconds /*time*/, bool /*level*/) {}
    // A byte's start bit leaves USART2 TX at `time`; each bit lasts `bit_period`.
    virtual void uart_tx(Nanoseconds /*time*/, uint8_t /*byte*/, Picoseconds /*bit_period*/) {}
    virtual void i2c(const I2cEvent& /*event*/) {}
    // The firmware stopped for good in `function`.
    virtual void halt(Nanoseconds /*time*/, std::string_view /*function*/) {}
    virtual void run_end(Nanoseconds /*time*/) {}
};

void add_listener(Listener& listener);
void remove_listener(Listener& listener);

} // namespace sim
