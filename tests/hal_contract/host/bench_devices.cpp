// The bench's devices: the register protocol, most significant pointer byte first.
#include "bench_devices.h"

namespace contract_test {

bool RegisterFile::start(bool read, devices::Nanoseconds /*now*/) {
    ++starts_;
    pointer_left_ = read ? 0U : pointer_bytes_;
    return !(read && refusals_.read);
}

bool RegisterFile::write(uint8_t byte, devices::Nanoseconds /*now*/) {
    if (pointer_left_ > 0U) {
        if (refusals_.register_address) {
            return false;
        }
        --pointer_left_;
        pointer_ = static_cast<uint16_t>(pointer_bytes_ == 1U ? byte : (pointer_ << 8U) | byte);
        return true;
    }
    if (refusals_.data) {
        return false;
    }
    regs_.at(pointer_) = byte;
    pointer_ = static_cast<uint16_t>(pointer_ + 1U);
    return true;
}

uint8_t RegisterFile::read(devices::Nanoseconds /*now*/) {
    const uint8_t value = regs_.at(pointer_);
    pointer_ = static_cast<uint16_t>(pointer_ + 1U);
    return value;
}

void RegisterFile::fill(uint16_t from, uint8_t first, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        regs_.at(static_cast<uint16_t>(from + i)) = static_cast<uint8_t>(first + i);
    }
}

Bench::Bench(const std::function<void(uint8_t, devices::I2cTarget&)>& attach) {
    constexpr unsigned FILLED = 8;
    sensor.fill(contract::SENSOR_REG, contract::SENSOR_FIRST, FILLED);
    eeprom.fill(contract::EEPROM_REG, contract::EEPROM_FIRST, FILLED);
    attach(contract::SENSOR, sensor);
    attach(contract::EEPROM, eeprom);
    attach(contract::NO_REGISTER, no_register);
    attach(contract::NO_READ, no_read);
    attach(contract::NO_DATA, no_data);
    attach(contract::SENTINEL, sentinel);
}

} // namespace contract_test
