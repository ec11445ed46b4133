// The MPU-6050 as its I2C register file shows it: reset values, identity, sleep, register pointer
// with auto-increment, and a gyroscope sample clock fed from a motion scenario.
//
// Behaviour chosen where the part leaves room:
// - The register pointer is 7 bits wide and wraps from 0x7F to 0x00.
// - Writes to read-only registers (INT_STATUS, the sensor outputs 0x3B..0x60, WHO_AM_I) are
//   acknowledged and ignored; every written byte is still recorded in `writes()`.
// - Setting DEVICE_RESET restores the reset values (the part is asleep again).
// - The accelerometer reads gravity in the device's attitude: the device starts flat (z up) and
//   turns with the scenario's rates, integrated in 1 ms steps from reset; the device turns about
//   its centre, so no other acceleration adds. The temperature reads a part at 25 deg C.
// - INT_STATUS's DATA_RDY_INT is set by each new sample and cleared by reading INT_STATUS.
// - A rate beyond the full scale reads the end of the range; the spans of samples that did so
//   are kept per axis (clipping()).
// - Samples are taken at wake + k × sample period. A change of SMPLRT_DIV, CONFIG or GYRO_CONFIG
//   takes effect from the latest sample on: the next sample follows it by the new period.
// - Going back to sleep stops the clock and leaves the last sample in the output registers.
// - The user-facing output registers take the latest sample when a transaction starts and hold
//   it until its stop, so one burst read returns one sample.
// - A profile (sensor_profile.h) gives the part its zero-rate offsets, scale and cross-axis
//   errors and white noise over the bandwidth of the DLPF setting, one draw per sample read;
//   with `filter` the rates pass the DLPF first (gyro_filter.h), and with `clock_error` the
//   samples come on the part's own clock. Without one the part is ideal: unfiltered, on the
//   nominal clock.
// - The FIFO (mpu6050_fifo.h), with USER_CTRL's FIFO_EN and FIFO_RESET: each sample taken while
//   it is on writes the registers FIFO_EN selects (accelerometer, temperature, each gyroscope
//   axis) in register order, every sample of a span with no transaction included. A burst read
//   of FIFO_R_W stays on it.
// - Cycle mode, standby bits, clock source, self-test, the auxiliary I2C master and its FIFO
//   slots, the INT pin and the start-up settling time are not modelled: a write of a bit they
//   own to one of their registers, or a read of self-test's, is noted once in `unmodelled()`.
#pragma once

#include <devices/gyro_filter.h>
#include <devices/i2c_target.h>
#include <devices/motion_scenario.h>
#include <devices/mpu6050_fifo.h>
#include <devices/sensor_profile.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace devices {

class Mpu6050 final : public I2cTarget {
  public:
    static constexpr uint8_t BUS_ADDRESS = 0x68; // 7-bit, AD0 low
    static constexpr uint8_t BUS_ADDRESS_AD0_HIGH = 0x69;
    static constexpr uint8_t DEFAULT_IDENTITY = 0x68;

    // A byte the master wrote to a register (also when the register ignored it).
    struct RegisterWrite {
        uint8_t reg;
        uint8_t value;
        Nanoseconds time;

        friend bool operator==(const RegisterWrite&, const RegisterWrite&) = default;
    };

    // `identity` is what WHO_AM_I reads (a clone may answer something else).
    explicit Mpu6050(MotionScenario scenario, uint8_t identity = DEFAULT_IDENTITY,
                     const SensorProfile& profile = {});

    bool start(bool read, Nanoseconds now) override;
    bool write(uint8_t byte, Nanoseconds now) override;
    uint8_t read(Nanoseconds now) override;
    void stop(Nanoseconds now) override;

    // The part back at its power-on state at `at` (a fault: a brown-out, say): its samples up to
    // then taken, then every register at its reset value, asleep, the pointer at 0.
    void power_on_reset(Nanoseconds at);

    [[nodiscard]] const std::vector<RegisterWrite>& writes() const { return writes_; }
    [[nodiscard]] const MotionScenario& scenario() const { return scenario_; }

    // Consecutive samples of one axis that read the end of the full scale: from the first to
    // the last of them.
    struct Clipping {
        char axis; // 'x', 'y' or 'z'
        Nanoseconds from;
        Nanoseconds to;

        friend bool operator==(const Clipping&, const Clipping&) = default;
    };
    [[nodiscard]] const std::vector<Clipping>& clipping() const { return clipping_; }
    // What the firmware asked of the part that the model does not model, each once, in words:
    // "the sensor's PWR_MGMT_2 (0x6C) was written 0x07: not modelled".
    [[nodiscard]] const std::vector<std::string>& unmodelled() const { return unmodelled_; }

  private:
    using Sample = std::array<int16_t, 3>;
    static constexpr std::size_t REGISTER_COUNT = 128;

    void reset();
    void write_register(uint8_t reg, uint8_t value, Nanoseconds now);
    void advance(Nanoseconds now);
    // Takes the sample at `t` (clock_ then), into the FIFO too when it is on.
    void take_sample(Nanoseconds t);
    [[nodiscard]] bool fifo_on() const;
    void fill_fifo();
    // A read of a register whose reading does more than return its value.
    [[nodiscard]] std::optional<uint8_t> read_special();
    void publish();
    // The accelerometer's outputs for the sample at clock_, computed only when they are read
    // (the attitude is integrated up to then).
    void publish_acceleration();
    [[nodiscard]] Sample acceleration();
    void turn_to(Nanoseconds t);
    void note_clipping(const Rates& rates);
    void note_unmodelled(uint8_t reg, std::optional<uint8_t> written);
    // The rates the part measures for the true ones: its profile and its noise.
    [[nodiscard]] Rates measure(const Rates& truth);
    double noise();
    [[nodiscard]] bool asleep() const;
    [[nodiscard]] Nanoseconds sample_period() const;
    [[nodiscard]] Sample convert(const Rates& rates) const;

    MotionScenario scenario_;
    uint8_t identity_;
    SensorProfile profile_;
    bool ideal_;
    GyroFilter filter_;
    std::mt19937_64 random_;
    std::array<uint8_t, REGISTER_COUNT> registers_{};
    uint8_t pointer_ = 0;
    bool pointer_next_ = false;
    bool in_transaction_ = false;
    // The latest sample instant, or the moment of waking before the first sample.
    Nanoseconds clock_ = 0;
    Sample sample_{};
    bool sampled_ = false;    // a sample was taken since the reset
    bool data_ready_ = false; // INT_STATUS's DATA_RDY_INT
    Mpu6050Fifo fifo_;
    bool acceleration_out_ = false; // this transaction's accelerometer outputs are in place
    // World up in device coordinates, integrated from the rates up to attitude_time_.
    std::array<double, 3> up_{0.0, 0.0, 1.0};
    Nanoseconds attitude_time_ = 0;
    std::vector<RegisterWrite> writes_;
    std::vector<Clipping> clipping_;
    std::vector<std::string> unmodelled_;
    std::array<bool, 3> clipping_open_{}; // the axis clipped at the sample before
};

} // namespace devices
