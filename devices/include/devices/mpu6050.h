// The MPU-6050 as its I2C register file shows it: reset values, identity, sleep, register pointer
// with auto-increment, and a gyroscope sample clock fed from a motion scenario.
//
// Behaviour chosen where the part leaves room:
// - The register pointer is 7 bits wide and wraps from 0x7F to 0x00.
// - Writes to read-only registers (INT_STATUS, the sensor outputs 0x3B..0x60, WHO_AM_I) are
//   acknowledged and ignored; every written byte is still recorded in `writes()`.
// - Setting DEVICE_RESET restores the reset values (the part is asleep again).
// - Accelerometer and temperature outputs stay 0; only the gyroscope is sampled.
// - Samples are taken at wake + k × sample period. A change of SMPLRT_DIV, CONFIG or GYRO_CONFIG
//   takes effect from the latest sample on: the next sample follows it by the new period.
// - Going back to sleep stops the clock and leaves the last sample in the output registers.
// - The user-facing output registers take the latest sample when a transaction starts and hold
//   it until its stop, so one burst read returns one sample.
// - Cycle mode, standby bits, clock source, self-test and the start-up settling time are not
//   modelled.
#pragma once

#include <devices/i2c_target.h>
#include <devices/motion_scenario.h>

#include <array>
#include <cstdint>
#include <vector>

namespace devices {

class Mpu6050 final : public I2cTarget {
  public:
    static constexpr uint8_t BUS_ADDRESS = 0x68; // 7-bit, AD0 low
    static constexpr uint8_t DEFAULT_IDENTITY = 0x68;

    // A byte the master wrote to a register (also when the register ignored it).
    struct RegisterWrite {
        uint8_t reg;
        uint8_t value;
        Nanoseconds time;

        friend bool operator==(const RegisterWrite&, const RegisterWrite&) = default;
    };

    // `identity` is what WHO_AM_I reads (a clone may answer something else).
    explicit Mpu6050(MotionScenario scenario, uint8_t identity = DEFAULT_IDENTITY);

    bool start(bool read, Nanoseconds now) override;
    bool write(uint8_t byte, Nanoseconds now) override;
    uint8_t read(Nanoseconds now) override;
    void stop(Nanoseconds now) override;

    [[nodiscard]] const std::vector<RegisterWrite>& writes() const { return writes_; }

  private:
    using Sample = std::array<int16_t, 3>;
    static constexpr std::size_t REGISTER_COUNT = 128;

    void reset();
    void write_register(uint8_t reg, uint8_t value, Nanoseconds now);
    void advance(Nanoseconds now);
    void publish();
    [[nodiscard]] bool asleep() const;
    [[nodiscard]] Nanoseconds sample_period() const;
    [[nodiscard]] Sample convert(const Rates& rates) const;

    MotionScenario scenario_;
    uint8_t identity_;
    std::array<uint8_t, REGISTER_COUNT> registers_{};
    uint8_t pointer_ = 0;
    bool pointer_next_ = false;
    bool in_transaction_ = false;
    // The latest sample instant, or the moment of waking before the first sample.
    Nanoseconds clock_ = 0;
    Sample sample_{};
    std::vector<RegisterWrite> writes_;
};

} // namespace devices
