// What a run of the firmware shows to the outside, as the simulation and the emulator both
// report it: the calibration line, the bytes on the radio line, the I2C traffic, a halt, and the
// firmware state a tool can see beside them (the rest band at each calibration-line edge, the
// rates and mapping state at each byte). Writers (event log, waveform, a person's summary) and
// test recorders implement this interface; a run feeds every one the same calls in time order.
// Every call does nothing unless overridden.
#pragma once

#include "vtime/vtime.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace trace {

using vtime::Nanoseconds;
using vtime::Picoseconds;

// One condition on the I2C bus: a start, a repeated start within a transaction, a byte or a
// stop, with its SDA edge at `time`. A byte is 8 data bits and the acknowledge bit, clocked from
// `time` (its first SCL low) at `scl_period`, SCL low for `scl_low` of each (half the period
// when 0); `ack` is true when the receiver pulled SDA low.
struct I2cEvent {
    enum class Kind { Start, Restart, Byte, Stop };
    Kind kind;
    Nanoseconds time;
    uint8_t value = 0;
    bool ack = false;
    Picoseconds scl_period = 0;
    Picoseconds scl_low = 0;
    bool operator==(const I2cEvent&) const = default;
};

// Firmware state a tool can read: the rates and the mapping state.
struct Variables {
    float gx = 0.0F;
    float gy = 0.0F;
    float gz = 0.0F;
    int16_t newzval = 0;
    int16_t newyval = 0;
    int16_t movFB = 0;
    int16_t movLR = 0;
    int16_t BV = 0;
    bool operator==(const Variables&) const = default;
};

// The learnt rest band, whole degrees per second.
struct Band {
    int16_t min_z;
    int16_t max_z;
    int16_t min_y;
    int16_t max_y;
    bool operator==(const Band&) const = default;
};

class Sink {
  public:
    Sink() = default;
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;
    Sink(Sink&&) = delete;
    Sink& operator=(Sink&&) = delete;
    virtual ~Sink() = default;

    // PA8 is driven to `level` (the first call is its first drive).
    virtual void pa8(Nanoseconds /*time*/, bool /*level*/) {}
    // The rest band as the firmware holds it, told just before each PA8 edge.
    virtual void band(Nanoseconds /*time*/, const Band& /*band*/) {}
    // A byte's start bit leaves USART2 TX at `time`; each bit lasts `bit_period`.
    virtual void tx(Nanoseconds /*time*/, uint8_t /*byte*/, Picoseconds /*bit_period*/) {}
    virtual void i2c(const I2cEvent& /*event*/) {}
    // Several I2C events in a row, in order, with nothing else between them; each goes to i2c()
    // unless the sink takes them together.
    virtual void i2c_events(std::span<const I2cEvent> events) {
        for (const I2cEvent& event : events) {
            i2c(event);
        }
    }
    // Whether the sink looks at the I2C events; a run need not build them for one that does not.
    // Asked once, when the sink is added to a run or a fan-out.
    [[nodiscard]] virtual bool wants_i2c() const { return true; }
    // The firmware's rates and mapping state, told just before each byte.
    virtual void variables(Nanoseconds /*time*/, const Variables& /*vars*/) {}
    // The firmware stopped for good in `function`.
    virtual void halt(Nanoseconds /*time*/, std::string_view /*function*/) {}
    // The chip was reset (for `cause`) and runs again from its reset vector.
    virtual void reset(Nanoseconds /*time*/, std::string_view /*cause*/) {}
    // The run ended at `time`; writers flush.
    virtual void end(Nanoseconds /*time*/) {}
};

} // namespace trace
