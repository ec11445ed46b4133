// The DLPF against the register map's table: its gain is -3 dB at each setting's bandwidth (and
// falls as a first-order lag's around it), and its step response's mean delay is the table's
// delay, except at 10 and 5 Hz where the lag alone is longer (the model's stated departure).
// On the part, a vibration far above the bandwidth reads attenuated.
#include <devices/gyro_filter.h>
#include <devices/mpu6050.h>

#include "support/row_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>

namespace devices {
namespace {

constexpr double PI = 3.14159265358979323846;

// A sine of `amplitude` deg/s at `hz` about z, 64 rows a period, for `periods` periods.
MotionScenario sine(double hz, double amplitude, int periods) {
    std::ostringstream csv;
    csv << "t_s,gx_dps,gy_dps,gz_dps\n";
    constexpr int ROWS = 64;
    for (int n = 0; n <= periods * ROWS; ++n) {
        const double t = n / (hz * ROWS);
        csv << t << ",0,0," << amplitude * std::sin(2.0 * PI * n / ROWS) << "\n";
    }
    std::istringstream in(csv.str());
    return MotionScenario::parse(in);
}

// The output's amplitude over the last half of the run, looked at 256 times a period.
double output_amplitude(uint8_t cfg, double hz) {
    constexpr int PERIODS = 40;
    const MotionScenario motion = sine(hz, 100.0, PERIODS);
    GyroFilter filter(cfg);
    double most = 0.0;
    const auto step = static_cast<Nanoseconds>(1e9 / (hz * 256));
    const auto end = static_cast<Nanoseconds>(PERIODS / hz * 1e9);
    for (Nanoseconds t = step; t < end; t += step) {
        const double z = filter.at(motion, t).z;
        if (t > end / 2) {
            most = std::max(most, std::fabs(z));
        }
    }
    return most / 100.0;
}

struct GainCase {
    const char* name;
    uint8_t cfg;
};

class DlpfGain : public testing::TestWithParam<GainCase> {};

// Catches a bandwidth off the table's, or a filter that passes what lies above it.
TEST_P(DlpfGain, MinusThreeDecibelsAtTheTablesBandwidth) {
    const uint8_t cfg = GetParam().cfg;
    const double bw = DLPF_TABLE.at(cfg).bandwidth_hz;
    EXPECT_NEAR(output_amplitude(cfg, bw), 1.0 / std::sqrt(2.0), 0.02);
    EXPECT_NEAR(output_amplitude(cfg, bw / 4.0), 1.0 / std::sqrt(1.0 + 1.0 / 16.0), 0.02);
    EXPECT_NEAR(output_amplitude(cfg, bw * 4.0), 1.0 / std::sqrt(17.0), 0.02);
}

INSTANTIATE_TEST_SUITE_P(Settings, DlpfGain,
                         testing::Values(GainCase{"Cfg0At256Hz", 0}, GainCase{"Cfg1At188Hz", 1},
                                         GainCase{"Cfg2At98Hz", 2}, GainCase{"Cfg3At42Hz", 3},
                                         GainCase{"Cfg4At20Hz", 4}, GainCase{"Cfg5At10Hz", 5},
                                         GainCase{"Cfg6At5Hz", 6}),
                         support::RowName());

// The mean delay of the step response, the integral of (1 - y / A): a filter's delay at low
// frequencies, which the table states.
double mean_delay_s(uint8_t cfg) {
    std::istringstream rows("t_s,gx_dps,gy_dps,gz_dps\n0,0,0,0\n0.1,0,0,0\n0.100000001,0,0,100\n");
    const MotionScenario motion = MotionScenario::parse(rows);
    GyroFilter filter(cfg);
    constexpr Nanoseconds STEP = 10'000;
    double area = 0.0;
    for (Nanoseconds t = 100'000'000 + STEP; t < 600'000'000; t += STEP) {
        area += (1.0 - filter.at(motion, t).z / 100.0) * 1e-5;
    }
    return area;
}

TEST(DlpfDelay, StepResponsesMeanDelayIsTheTables) {
    for (uint8_t cfg = 0; cfg <= 6; ++cfg) {
        const FilterSetting& f = DLPF_TABLE.at(cfg);
        const double lag = 1.0 / (2.0 * PI * f.bandwidth_hz);
        const double expected = std::max(f.delay_s, lag); // 10 and 5 Hz: the lag's
        EXPECT_NEAR(mean_delay_s(cfg), expected, 0.02 * expected) << "DLPF_CFG " << int{cfg};
    }
    EXPECT_NEAR(mean_delay_s(3), 4.8e-3, 0.1e-3) << "42 Hz: the table's 4.8 ms";
}

// Reads GYRO_ZOUT of a part with `profile` awake at 8 kHz (DLPF_CFG 0), at 3 ms and then 97
// more times 3.07 ms apart, and returns the largest rate read.
double largest_read(const SensorProfile& profile, MotionScenario motion) {
    Mpu6050 sensor(std::move(motion), Mpu6050::DEFAULT_IDENTITY, profile);
    sensor.start(false, 0);
    sensor.write(0x6B, 0);
    sensor.write(0x00, 0);
    sensor.stop(0);
    double most = 0.0;
    for (int n = 0; n < 98; ++n) {
        const Nanoseconds t = 3'000'000 + n * 3'070'000LL;
        sensor.start(false, t);
        sensor.write(0x47, t);
        sensor.start(true, t);
        const auto high = sensor.read(t);
        const auto low = sensor.read(t);
        sensor.stop(t);
        const auto raw = static_cast<int16_t>(static_cast<uint16_t>((high << 8U) | low));
        most = std::max(most, std::fabs(raw / 131.0));
    }
    return most;
}

// A +-100 deg/s vibration at 2 kHz: the unfiltered part reads up to 100 at its sampling phase,
// the filtered one about 13 (the lag's 1 / sqrt(1 + (2000 / 256)^2)).
TEST(DlpfOnThePart, VibrationFarAboveTheBandwidthReadsAttenuated) {
    SensorProfile filtered;
    filtered.filter = true;
    EXPECT_GT(largest_read(SensorProfile{}, sine(2000.0, 100.0, 700)), 90.0);
    EXPECT_NEAR(largest_read(filtered, sine(2000.0, 100.0, 700)),
                100.0 / std::sqrt(1.0 + std::pow(2000.0 / 256.0, 2)), 1.5);
}

} // namespace
} // namespace devices
