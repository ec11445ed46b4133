// One transaction on the I2C1 wire, condition by condition and byte by byte, in virtual time:
// one SCL period for a start, a repeated start or a stop, nine for a byte with its acknowledge.
// A start's SDA edge opens its period; a repeated start's or a stop's lies half a period in,
// after SCL and SDA have been set up for it.
#pragma once

#include "devices/i2c_target.h"
#include "sim/time.h"
#include "trace/sink.h"

#include <cstdint>
#include <optional>

namespace sim::detail {

class I2cTransaction {
  public:
    // `nack_at`: the byte (counted from the first address byte) whose acknowledge is missing.
    // `scl_low`: the low phase of each SCL period, for the waveform. A master whose pins do not
    // reach the bus (`on_bus` false) runs the same transaction against released lines: nothing
    // on the wire, no device addressed.
    I2cTransaction(Picoseconds scl_period, Picoseconds scl_low, std::optional<unsigned> nack_at,
                   bool on_bus);

    void start();
    void restart();
    // Address byte (7-bit address shifted left, bit 0 read) or a written byte; true when
    // acknowledged.
    bool send(uint8_t byte);
    // A byte from the addressed device, acknowledged by the master unless `last`; none when the
    // transfer fails at this byte.
    std::optional<uint8_t> receive(bool last);
    void stop();

  private:
    void clock_bits(unsigned bits);
    [[nodiscard]] Nanoseconds condition_edge() const;
    [[nodiscard]] bool fails_here() const { return nack_at_ == bytes_; }
    void byte_done(uint8_t value, bool ack, Nanoseconds began);
    void emit(const trace::I2cEvent& event) const;

    Picoseconds scl_period_;
    Picoseconds scl_low_;
    std::optional<unsigned> nack_at_;
    bool on_bus_;
    Nanoseconds anchor_;
    uint64_t bits_ = 0;
    unsigned bytes_ = 0;
    bool address_next_ = false;
    devices::I2cTarget* device_ = nullptr;
};

} // namespace sim::detail
