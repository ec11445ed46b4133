#include <devices/mpu6050_fifo.h>

#include <utility>

namespace devices {

void Mpu6050Fifo::push(std::span<const uint8_t> bytes) {
    for (const uint8_t byte : bytes) {
        if (bytes_.size() == CAPACITY) {
            bytes_.pop_front();
            overflowed_ = true;
        }
        bytes_.push_back(byte);
    }
}

uint8_t Mpu6050Fifo::read() {
    if (!bytes_.empty()) {
        last_read_ = bytes_.front();
        bytes_.pop_front();
    }
    return last_read_;
}

void Mpu6050Fifo::reset() {
    bytes_.clear();
}

void Mpu6050Fifo::overflow() {
    bytes_.clear();
    overflowed_ = true;
}

uint8_t Mpu6050Fifo::count_high() {
    loaded_count_ = static_cast<uint16_t>(bytes_.size());
    return static_cast<uint8_t>(loaded_count_ >> 8U);
}

bool Mpu6050Fifo::take_overflow() {
    return std::exchange(overflowed_, false);
}

} // namespace devices
