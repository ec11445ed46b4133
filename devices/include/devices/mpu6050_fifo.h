// The MPU-6050's 1024-byte FIFO as its registers show it: the part writes each sample's enabled
// sensor registers into it; when it is full the oldest bytes are lost and the overflow is flagged
// (INT_STATUS's FIFO_OFLOW_INT, cleared by reading INT_STATUS); a read takes the oldest byte, and
// a read of an empty FIFO returns the last byte read; FIFO_COUNT is loaded when its high byte is
// read (a read of the low byte alone gives the count loaded last).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>

namespace devices {

class Mpu6050Fifo {
  public:
    static constexpr std::size_t CAPACITY = 1024;

    void push(std::span<const uint8_t> bytes);
    uint8_t read();
    void reset();
    // Everything in it is pushed out by bytes that are pushed out in turn.
    void overflow();
    // FIFO_COUNT_H (loads the count) and FIFO_COUNT_L.
    uint8_t count_high();
    [[nodiscard]] uint8_t count_low() const { return static_cast<uint8_t>(loaded_count_ & 0xFFU); }
    // Whether it overflowed since the last call (INT_STATUS read).
    bool take_overflow();
    [[nodiscard]] std::size_t size() const { return bytes_.size(); }

  private:
    std::deque<uint8_t> bytes_;
    uint8_t last_read_ = 0;
    uint16_t loaded_count_ = 0;
    bool overflowed_ = false;
};

} // namespace devices
