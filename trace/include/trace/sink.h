// What a run of the firmware shows to the outside, as the simulation and the emulator both
// report it: the calibration line, the bytes on the radio line, the I2C traffic, the firmware
// state that a tool can see, and a halt. Writers (event log, waveform, a person's summary)
// implement this interface; a run feeds every writer the same calls in time order.
#pragma once

#include <cstdint>
#include <string_view>

namespace trace {

using Nanoseconds = int64_t;
using Picoseconds = uint64_t;

// One condition on the I2C bus. A byte is 8 data bits and the acknowledge bit, clocked from
// `time` (the first SCL low) at `scl_period`.
struct I2cEvent {
    enum class Kind { Start, Byte, Stop };
    Kind kind;
    Nanoseconds time;
    uint8_t value = 0;
    bool ack = false;
    Picoseconds scl_period = 0;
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
};

// The learnt rest band, whole degrees per second.
struct Band {
    int16_t min_z;
    int16_t max_z;
    int16_t min_y;
    int16_t max_y;
};

class Sink {
  public:
    Sink() = default;
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;
    Sink(Sink&&) = delete;
    Sink& operator=(Sink&&) = delete;
    virtual ~Sink() = default;

    // PA8 is driven to `level` (the first call is its first drive). `band` is the rest band as
    // the firmware holds it at that moment.
    virtual void pa8(Nanoseconds time, bool level, const Band& band) = 0;
    // A byte's start bit leaves USART2 TX at `time`; each bit lasts `bit_period`.
    virtual void tx(Nanoseconds time, uint8_t byte, Picoseconds bit_period) = 0;
    virtual void i2c(const I2cEvent& event) = 0;
    virtual void variables(Nanoseconds time, const Variables& vars) = 0;
    // The firmware stopped for good in `function`.
    virtual void halt(Nanoseconds time, std::string_view function) = 0;
    // The run ended at `time`; writers flush.
    virtual void end(Nanoseconds time) = 0;
};

} // namespace trace
