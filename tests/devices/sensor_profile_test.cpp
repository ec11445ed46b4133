// A part's profile: the file form (each rule a row that a file breaks, with the line it names),
// what a part with a profile measures, and its noise's size against the datasheet's density over
// the filter's bandwidth.
#include <devices/mpu6050.h>
#include <devices/sensor_profile.h>

#include "support/row_name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace devices {
namespace {

SensorProfile parsed(const std::string& text) {
    std::istringstream in(text);
    return SensorProfile::parse(in);
}

TEST(SensorProfileFile, ReadsEveryKeyWithCommentsAndBlankLines) {
    const SensorProfile p = parsed("# a part\n\noffset_dps = 1.5, -0.8, 2.25  # x y z\n"
                                   "noise_density=0.005\nscale_error = 0.01,-0.02,0\n"
                                   "cross_axis = 0.01\nseed = 7\n");
    EXPECT_EQ(p.offset_dps, (std::array<double, 3>{1.5, -0.8, 2.25}));
    EXPECT_EQ(p.noise_density, 0.005);
    EXPECT_EQ(p.scale_error, (std::array<double, 3>{0.01, -0.02, 0.0}));
    EXPECT_EQ(p.cross_axis, 0.01);
    EXPECT_EQ(p.seed, 7U);
    EXPECT_EQ(parsed("# nothing\n"), SensorProfile{}) << "an empty profile is an ideal part";
}

struct BadFile {
    const char* name;
    const char* text;
    uint64_t line;
    const char* says;
};

class SensorProfileRefused : public testing::TestWithParam<BadFile> {};

TEST_P(SensorProfileRefused, NamesTheLineAndWhatIsWrong) {
    const BadFile& c = GetParam();
    try {
        (void)parsed(c.text);
        FAIL() << "accepted";
    } catch (const ProfileError& e) {
        EXPECT_EQ(e.line(), c.line);
        EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, SensorProfileRefused,
    testing::Values(BadFile{"UnknownKey", "seed = 1\nbias = 2\n", 2, "unknown key 'bias'"},
                    BadFile{"NoEquals", "offset_dps 1,2,3\n", 1, "is not key = value"},
                    BadFile{"NotANumber", "cross_axis = 0.0x\n", 1, "'0.0x' is not a number"},
                    BadFile{"NotFinite", "noise_density = inf\n", 1, "is not a number"},
                    BadFile{"TwoOffsets", "offset_dps = 1, 2\n", 1, "takes three values"},
                    BadFile{"OffsetBeyondLimit", "offset_dps = 0, 0, 500\n", 1, "beyond"},
                    BadFile{"NegativeNoise", "noise_density = -0.1\n", 1, "takes one value"},
                    BadFile{"FractionalSeed", "seed = 1.5\n", 1, "whole number"},
                    BadFile{"LongLine",
                            "# \n# \n"
                            "seed = 1"
                            "                                "
                            "                                                    "
                            "                                                    "
                            "                                                    "
                            "                                                    "
                            "                 \n",
                            3, "too long"}),
    support::RowName());

// Catches an offset, scale or cross-axis error applied to the wrong axis or with the wrong sign.
TEST(SensorProfileMeasure, OffsetsScalesAndCrossAxisPerAxis) {
    SensorProfile p;
    p.offset_dps = {1.0, -2.0, 3.0};
    p.scale_error = {0.1, 0.0, -0.1};
    p.cross_axis = 0.01;
    const Rates m = p.measured({100.0, 10.0, 0.0});
    EXPECT_DOUBLE_EQ(m.x, 1.1 * 100.0 + 0.01 * 10.0 + 1.0);
    EXPECT_DOUBLE_EQ(m.y, 10.0 + 0.01 * 100.0 - 2.0);
    EXPECT_DOUBLE_EQ(m.z, 0.0 + 0.01 * 110.0 + 3.0);
}

// Reads z in LSB from a part at rest with `profile`, awake at 1 kHz (DLPF_CFG 1), `count` times.
std::vector<double> rest_samples(const SensorProfile& profile, int count) {
    std::istringstream rows("t_s,gx_dps,gy_dps,gz_dps\n0,0,0,0\n");
    Mpu6050 sensor(MotionScenario::parse(rows), Mpu6050::DEFAULT_IDENTITY, profile);
    const auto write = [&](uint8_t reg, uint8_t value) {
        sensor.start(false, 0);
        sensor.write(reg, 0);
        sensor.write(value, 0);
        sensor.stop(0);
    };
    write(0x1A, 0x01); // DLPF_CFG 1: 188 Hz
    write(0x6B, 0x00);
    std::vector<double> z;
    for (int n = 1; n <= count; ++n) {
        const Nanoseconds t = n * 2'000'000LL;
        sensor.start(false, t);
        sensor.write(0x47, t); // GYRO_ZOUT_H
        sensor.start(true, t);
        const auto high = sensor.read(t);
        const auto low = sensor.read(t);
        sensor.stop(t);
        z.push_back(static_cast<int16_t>(static_cast<uint16_t>((high << 8U) | low)));
    }
    return z;
}

// Catches noise of the wrong size (the density over the bandwidth of the DLPF setting), an
// offset lost, or two runs with one seed that differ.
TEST(SensorProfileNoise, SizeFromTheDensityOverTheBandwidthAndTheSameEveryRun) {
    SensorProfile p;
    p.offset_dps = {0.0, 0.0, 2.0};
    p.noise_density = 0.05; // ten times the datasheet's, so that it shows above the LSB
    const std::vector<double> z = rest_samples(p, 4000);
    double mean = 0.0;
    for (const double v : z) {
        mean += v / static_cast<double>(z.size());
    }
    double variance = 0.0;
    for (const double v : z) {
        variance += (v - mean) * (v - mean) / static_cast<double>(z.size() - 1);
    }
    EXPECT_NEAR(mean, 2.0 * 131.0, 2.0);
    const double expected_sigma = 0.05 * std::sqrt(188.0) * 131.0; // in LSB
    EXPECT_NEAR(std::sqrt(variance), expected_sigma, 0.05 * expected_sigma);
    EXPECT_EQ(rest_samples(p, 100), rest_samples(p, 100));
    p.seed = 2;
    EXPECT_NE(rest_samples(p, 100), std::vector<double>(z.begin(), z.begin() + 100));
}

} // namespace
} // namespace devices
