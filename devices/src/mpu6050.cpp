// The MPU-6050 register file and its gyroscope sample clock.
#include <devices/mpu6050.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace devices {
namespace {

constexpr uint8_t SMPLRT_DIV = 0x19;
constexpr uint8_t CONFIG = 0x1A;
constexpr uint8_t GYRO_CONFIG = 0x1B;
constexpr uint8_t INT_STATUS = 0x3A;
constexpr uint8_t FIRST_SENSOR_OUT = 0x3B;
constexpr uint8_t LAST_SENSOR_OUT = 0x60;
constexpr uint8_t GYRO_XOUT_H = 0x43;
constexpr uint8_t PWR_MGMT_1 = 0x6B;
constexpr uint8_t WHO_AM_I = 0x75;

constexpr uint8_t PWR_MGMT_1_SLEEP = 0x40;
constexpr uint8_t PWR_MGMT_1_DEVICE_RESET = 0x80;
constexpr uint8_t CONFIG_DLPF_CFG_MASK = 0x07;
constexpr unsigned GYRO_CONFIG_FS_SEL_SHIFT = 3;
constexpr uint8_t GYRO_CONFIG_FS_SEL_MASK = 0x03;

constexpr uint8_t POINTER_MASK = 0x7F;
// Gyroscope output period: 8 kHz with the low-pass filter off (DLPF_CFG 0 or 7), else 1 kHz.
constexpr Nanoseconds UNFILTERED_OUTPUT_PERIOD = 125'000;
constexpr Nanoseconds FILTERED_OUTPUT_PERIOD = 1'000'000;
// LSB per degree per second for FS_SEL 0..3.
constexpr std::array<double, 4> SENSITIVITY{131.0, 65.5, 32.8, 16.4};

bool read_only(uint8_t reg) {
    return reg == INT_STATUS || (reg >= FIRST_SENSOR_OUT && reg <= LAST_SENSOR_OUT) ||
           reg == WHO_AM_I;
}

int16_t to_raw(double rate, double lsb_per_dps) {
    const double scaled = std::clamp(std::round(rate * lsb_per_dps), -32768.0, 32767.0);
    return static_cast<int16_t>(scaled);
}

uint8_t next_register(uint8_t reg) {
    return static_cast<uint8_t>((reg + 1) & POINTER_MASK);
}

} // namespace

Mpu6050::Mpu6050(MotionScenario scenario, uint8_t identity)
    : scenario_(std::move(scenario)), identity_(identity) {
    reset();
}

bool Mpu6050::start(bool read, Nanoseconds now) {
    if (!in_transaction_) {
        advance(now);
        publish();
        in_transaction_ = true;
    }
    pointer_next_ = !read;
    return true;
}

bool Mpu6050::write(uint8_t byte, Nanoseconds now) {
    if (pointer_next_) {
        pointer_ = static_cast<uint8_t>(byte & POINTER_MASK);
        pointer_next_ = false;
        return true;
    }
    write_register(pointer_, byte, now);
    pointer_ = next_register(pointer_);
    return true;
}

uint8_t Mpu6050::read(Nanoseconds /*now*/) {
    const uint8_t value = registers_.at(pointer_);
    pointer_ = next_register(pointer_);
    return value;
}

void Mpu6050::stop(Nanoseconds /*now*/) {
    in_transaction_ = false;
    pointer_next_ = false;
}

void Mpu6050::reset() {
    registers_.fill(0);
    registers_[PWR_MGMT_1] = PWR_MGMT_1_SLEEP;
    registers_[WHO_AM_I] = identity_;
    sample_ = {};
}

void Mpu6050::write_register(uint8_t reg, uint8_t value, Nanoseconds now) {
    writes_.push_back({reg, value, now});
    if (read_only(reg)) {
        return;
    }
    advance(now);
    const bool was_asleep = asleep();
    registers_.at(reg) = value;
    if (reg == PWR_MGMT_1 && (value & PWR_MGMT_1_DEVICE_RESET) != 0) {
        reset();
    } else if (was_asleep && !asleep()) {
        clock_ = now;
    }
}

void Mpu6050::advance(Nanoseconds now) {
    if (asleep()) {
        return;
    }
    const Nanoseconds period = sample_period();
    const Nanoseconds periods = (now - clock_) / period;
    if (periods < 1) {
        return;
    }
    clock_ += periods * period;
    sample_ = convert(scenario_.rates(clock_));
}

void Mpu6050::publish() {
    auto* out = registers_.begin() + GYRO_XOUT_H;
    for (const int16_t word : sample_) {
        const auto bits = static_cast<uint16_t>(word);
        *out++ = static_cast<uint8_t>(bits >> 8U);
        *out++ = static_cast<uint8_t>(bits & 0xFFU);
    }
}

bool Mpu6050::asleep() const {
    return (registers_[PWR_MGMT_1] & PWR_MGMT_1_SLEEP) != 0;
}

Nanoseconds Mpu6050::sample_period() const {
    const auto dlpf = registers_[CONFIG] & CONFIG_DLPF_CFG_MASK;
    const Nanoseconds output =
        (dlpf == 0 || dlpf == 7) ? UNFILTERED_OUTPUT_PERIOD : FILTERED_OUTPUT_PERIOD;
    return output * (1 + registers_[SMPLRT_DIV]);
}

Mpu6050::Sample Mpu6050::convert(const Rates& rates) const {
    const auto fs_sel =
        (registers_[GYRO_CONFIG] >> GYRO_CONFIG_FS_SEL_SHIFT) & GYRO_CONFIG_FS_SEL_MASK;
    const double lsb_per_dps = SENSITIVITY.at(static_cast<std::size_t>(fs_sel));
    return {to_raw(rates.x, lsb_per_dps), to_raw(rates.y, lsb_per_dps),
            to_raw(rates.z, lsb_per_dps)};
}

} // namespace devices
