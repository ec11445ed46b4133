#include <devices/mpu6050.h>

#include "support/row_name.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace devices {
namespace {

constexpr Nanoseconds US = 1'000;
constexpr Nanoseconds MS = 1'000'000;

constexpr uint8_t SMPLRT_DIV = 0x19;
constexpr uint8_t CONFIG = 0x1A;
constexpr uint8_t GYRO_CONFIG = 0x1B;
constexpr uint8_t ACCEL_CONFIG = 0x1C;
constexpr uint8_t INT_STATUS = 0x3A;
constexpr uint8_t ACCEL_XOUT_H = 0x3B;
constexpr uint8_t TEMP_OUT_H = 0x41;
constexpr uint8_t GYRO_XOUT_H = 0x43;
constexpr uint8_t PWR_MGMT_1 = 0x6B;
constexpr uint8_t WHO_AM_I = 0x75;

MotionScenario scenario(const std::string& rows) {
    std::istringstream in("t_s,gx_dps,gy_dps,gz_dps\n" + rows);
    return MotionScenario::parse(in);
}

// The x rate rises 1 dps per millisecond (131 LSB per ms), so a raw x value shows the instant
// it was sampled; y and z mirror it with other signs and scales.
MotionScenario ramp() {
    return scenario("0,0,0,0\n0.2,200,-200,100\n");
}

int16_t raw_at(Nanoseconds t) {
    return static_cast<int16_t>(std::lround(static_cast<double>(t) / MS * 131.0));
}

// Drives the target the way the STM32's I2C master does for register transfers.
class Master {
  public:
    explicit Master(I2cTarget& target) : target_(target) {}

    void write(uint8_t reg, const std::vector<uint8_t>& values, Nanoseconds t) {
        target_.start(false, t);
        target_.write(reg, t);
        for (const auto value : values) {
            target_.write(value, t);
        }
        target_.stop(t);
    }
    void write(uint8_t reg, uint8_t value, Nanoseconds t) { write(reg, std::vector{value}, t); }

    std::vector<uint8_t> read(uint8_t reg, std::size_t count, Nanoseconds t) {
        target_.start(false, t);
        target_.write(reg, t);
        target_.start(true, t);
        std::vector<uint8_t> bytes(count);
        for (auto& byte : bytes) {
            byte = target_.read(t);
        }
        target_.stop(t);
        return bytes;
    }
    uint8_t read(uint8_t reg, Nanoseconds t) { return read(reg, 1, t).front(); }

    std::array<int16_t, 3> gyro(Nanoseconds t) { return words(GYRO_XOUT_H, t); }
    std::array<int16_t, 3> accel(Nanoseconds t) { return words(ACCEL_XOUT_H, t); }
    int16_t temperature(Nanoseconds t) {
        const auto b = read(TEMP_OUT_H, 2, t);
        return static_cast<int16_t>(static_cast<uint16_t>((b[0] << 8U) | b[1]));
    }

  private:
    std::array<int16_t, 3> words(uint8_t reg, Nanoseconds t) {
        const auto b = read(reg, 6, t);
        const auto word = [&](std::size_t i) {
            return static_cast<int16_t>(static_cast<uint16_t>((b[i] << 8U) | b[i + 1]));
        };
        return {word(0), word(2), word(4)};
    }

    I2cTarget& target_;
};

TEST(Mpu6050Registers, ResetValuesAsleepAndIdentity) {
    Mpu6050 sensor(ramp());
    Master master(sensor);
    // In two bursts: one that reaches FIFO_R_W stays on it (it reads the FIFO, empty: 0).
    auto all = master.read(0x00, 0x75, 0);
    const auto rest = master.read(0x75, 128 - 0x75, 0);
    all.insert(all.end(), rest.begin(), rest.end());
    for (std::size_t reg = 0; reg < all.size(); ++reg) {
        const uint8_t expected = reg == PWR_MGMT_1 ? 0x40 : reg == WHO_AM_I ? 0x68 : 0x00;
        EXPECT_EQ(all[reg], expected) << "register 0x" << std::hex << reg;
    }
}

TEST(Mpu6050Registers, ForeignIdentityIsReadBackAndWhoAmIIsReadOnly) {
    Mpu6050 sensor(ramp(), 0x70);
    Master master(sensor);
    EXPECT_EQ(master.read(WHO_AM_I, 0), 0x70);
    master.write(WHO_AM_I, 0x68, 1 * MS);
    EXPECT_EQ(master.read(WHO_AM_I, 2 * MS), 0x70);
}

TEST(Mpu6050Registers, OutputRegistersIgnoreWrites) {
    Mpu6050 sensor(ramp());
    Master master(sensor);
    master.write(GYRO_XOUT_H, {1, 2, 3, 4, 5, 6}, 0);
    EXPECT_EQ(master.read(GYRO_XOUT_H, 6, 1 * MS), std::vector<uint8_t>(6, 0));
}

TEST(Mpu6050Registers, PointerAutoIncrementsOnBurstWriteAndWrapsAt0x7F) {
    Mpu6050 sensor(ramp());
    Master master(sensor);
    master.write(SMPLRT_DIV, {0x07, 0x03, 0x18, 0x10}, 0);
    EXPECT_EQ(master.read(SMPLRT_DIV, 4, 0), (std::vector<uint8_t>{0x07, 0x03, 0x18, 0x10}));
    master.write(0x7F, {0xAA, 0xBB}, 0);
    EXPECT_EQ(master.read(0x7E, 4, 0), (std::vector<uint8_t>{0x00, 0xAA, 0xBB, 0x00}));
}

TEST(Mpu6050Registers, DeviceResetRestoresResetValues) {
    Mpu6050 sensor(scenario("0,10,10,10\n"));
    Master master(sensor);
    master.write(SMPLRT_DIV, 0x07, 0);
    master.write(PWR_MGMT_1, 0x00, 0);
    ASSERT_NE(master.gyro(10 * MS), (std::array<int16_t, 3>{}));
    master.write(PWR_MGMT_1, 0x80, 11 * MS);
    EXPECT_EQ(master.read(PWR_MGMT_1, 12 * MS), 0x40);
    EXPECT_EQ(master.read(SMPLRT_DIV, 12 * MS), 0x00);
    EXPECT_EQ(master.gyro(20 * MS), (std::array<int16_t, 3>{}));
}

TEST(Mpu6050Sleep, NeverWokenReadsZerosWhateverTheMotion) {
    Mpu6050 sensor(scenario("0,100,-100,50\n"));
    Master master(sensor);
    master.write(SMPLRT_DIV, 0x07, 0);
    master.write(GYRO_CONFIG, 0x00, 0);
    EXPECT_EQ(master.gyro(5'000 * MS), (std::array<int16_t, 3>{}));
}

TEST(Mpu6050Sleep, SleepingAgainKeepsTheLastSample) {
    Mpu6050 sensor(ramp());
    Master master(sensor);
    master.write(SMPLRT_DIV, 0x07, 0);
    master.write(PWR_MGMT_1, 0x00, 0);
    master.write(PWR_MGMT_1, 0x40, 20 * MS + 500 * US);
    const auto frozen = master.gyro(100 * MS);
    EXPECT_EQ(frozen[0], raw_at(20 * MS));
    master.write(PWR_MGMT_1, 0x00, 150 * MS);
    EXPECT_EQ(master.gyro(150 * MS + 999 * US), frozen) << "sample before one period after waking";
    EXPECT_EQ(master.gyro(151 * MS)[0], raw_at(151 * MS));
}

struct ClockCase {
    const char* name;
    uint8_t config;
    uint8_t divider;
    Nanoseconds period;
};

class Mpu6050SampleClock : public testing::TestWithParam<ClockCase> {};

TEST_P(Mpu6050SampleClock, FirstSampleOnePeriodAfterWakingThenEveryPeriod) {
    const auto& c = GetParam();
    Mpu6050 sensor(ramp());
    Master master(sensor);
    master.write(CONFIG, c.config, 0);
    master.write(SMPLRT_DIV, c.divider, 0);
    const Nanoseconds wake = 10 * MS;
    master.write(PWR_MGMT_1, 0x00, wake);
    EXPECT_EQ(master.gyro(wake + c.period - 1)[0], 0) << "sampled before one period";
    EXPECT_EQ(master.gyro(wake + c.period)[0], raw_at(wake + c.period));
    EXPECT_EQ(master.gyro(wake + 3 * c.period - 1)[0], raw_at(wake + 2 * c.period));
    EXPECT_EQ(master.gyro(wake + 3 * c.period)[0], raw_at(wake + 3 * c.period));
}

INSTANTIATE_TEST_SUITE_P(Rates, Mpu6050SampleClock,
                         testing::Values(ClockCase{"DlpfOffDivider7Is1kHz", 0x00, 7, 1 * MS},
                                         ClockCase{"DlpfOffDivider0Is8kHz", 0x00, 0, 125 * US},
                                         ClockCase{"Dlpf7Divider0Is8kHz", 0x07, 0, 125 * US},
                                         ClockCase{"Dlpf1Divider0Is1kHz", 0x01, 0, 1 * MS},
                                         ClockCase{"Dlpf3Divider9Is100Hz", 0x03, 9, 10 * MS},
                                         ClockCase{"ExtSyncBitsDoNotTouchTheFilter", 0x38, 1,
                                                   250 * US}),
                         support::RowName());

TEST(Mpu6050SampleClockChange, NewDividerCountsFromTheLatestSample) {
    Mpu6050 sensor(ramp());
    Master master(sensor);
    master.write(PWR_MGMT_1, 0x00, 0);
    master.write(SMPLRT_DIV, 0x07, 300 * US);
    EXPECT_EQ(master.gyro(1249 * US)[0], raw_at(250 * US));
    EXPECT_EQ(master.gyro(1250 * US)[0], raw_at(1250 * US));
}

struct RawCase {
    const char* name;
    uint8_t gyro_config;
    double rate;
    int16_t raw;
};

class Mpu6050Conversion : public testing::TestWithParam<RawCase> {};

TEST_P(Mpu6050Conversion, RateToRawWord) {
    const auto& c = GetParam();
    std::ostringstream row;
    row.precision(17);
    row << "0," << c.rate << ',' << -c.rate << ',' << c.rate << '\n';
    Mpu6050 sensor(scenario(row.str()));
    Master master(sensor);
    master.write(GYRO_CONFIG, c.gyro_config, 0);
    master.write(PWR_MGMT_1, 0x00, 0);
    const auto sample = master.gyro(5 * MS);
    EXPECT_EQ(sample[0], c.raw);
    EXPECT_EQ(sample[2], c.raw);
    const int negated = c.raw == INT16_MIN ? INT16_MAX : c.raw == INT16_MAX ? INT16_MIN : -c.raw;
    if (c.raw != INT16_MAX) {
        EXPECT_EQ(sample[1], negated) << "y axis carries the negated rate";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Words, Mpu6050Conversion,
    testing::Values(RawCase{"OneDps", 0x00, 1.0, 131},
                    RawCase{"HalfLsbRoundsAwayFromZero", 0x00, 0.5 / 131.0, 1},
                    RawCase{"BelowHalfLsbRoundsToZero", 0x00, 0.49 / 131.0, 0},
                    RawCase{"TruncationWouldGive130", 0x00, 130.6 / 131.0, 131},
                    RawCase{"FullScalePositiveLimits", 0x00, 250.2, 32767},
                    RawCase{"FullScaleNegativeLimits", 0x00, -251.0, -32768},
                    RawCase{"NegativeEdgeStillFits", 0x00, -32768.0 / 131.0, -32768},
                    RawCase{"FsSel1Is65_5", 0x08, 100.0, 6550},
                    RawCase{"FsSel2Is32_8", 0x10, 100.0, 3280},
                    RawCase{"FsSel3Is16_4", 0x18, 100.0, 1640},
                    RawCase{"FsSel3LimitsAbove1998Dps", 0x18, 2000.0, 32767},
                    RawCase{"SelfTestBitsDoNotChangeTheScale", 0xE0, 1.0, 131}),
    support::RowName());

TEST(Mpu6050Burst, OneReadReturnsOneSampleAcrossASampleBoundary) {
    Mpu6050 sensor(ramp());
    Master master(sensor);
    master.write(SMPLRT_DIV, 0x07, 0);
    master.write(PWR_MGMT_1, 0x00, 0);
    const Nanoseconds begin = 5 * MS - 100 * US;
    sensor.start(false, begin);
    sensor.write(GYRO_XOUT_H, begin);
    sensor.start(true, begin + 30 * US);
    std::vector<uint8_t> bytes;
    for (Nanoseconds t = begin + 60 * US; bytes.size() < 6; t += 90 * US) {
        bytes.push_back(sensor.read(t));
    }
    sensor.stop(begin + 600 * US);
    const auto x = static_cast<int16_t>(static_cast<uint16_t>((bytes[0] << 8U) | bytes[1]));
    const auto z = static_cast<int16_t>(static_cast<uint16_t>((bytes[4] << 8U) | bytes[5]));
    EXPECT_EQ(x, raw_at(4 * MS));
    EXPECT_EQ(z, static_cast<int16_t>(std::lround(4 * 0.5 * 131.0))) << "z from the same sample";
    EXPECT_EQ(master.gyro(5 * MS + 600 * US)[0], raw_at(5 * MS)) << "next read sees the new one";
}

TEST(Mpu6050WriteLog, RecordsEveryWrittenByteWithItsTime) {
    Mpu6050 sensor(ramp());
    Master master(sensor);
    master.read(WHO_AM_I, 0);
    master.write(PWR_MGMT_1, 0x00, 1 * MS);
    master.write(SMPLRT_DIV, 0x07, 2 * MS);
    master.write(ACCEL_CONFIG, 0x00, 3 * MS);
    master.write(GYRO_CONFIG, std::vector<uint8_t>{0x00, 0x01}, 4 * MS);
    master.write(WHO_AM_I, 0x55, 5 * MS);
    using W = Mpu6050::RegisterWrite;
    EXPECT_EQ(sensor.writes(), (std::vector<W>{{PWR_MGMT_1, 0x00, 1 * MS},
                                               {SMPLRT_DIV, 0x07, 2 * MS},
                                               {ACCEL_CONFIG, 0x00, 3 * MS},
                                               {GYRO_CONFIG, 0x00, 4 * MS},
                                               {ACCEL_CONFIG, 0x01, 4 * MS},
                                               {WHO_AM_I, 0x55, 5 * MS}}));
}

TEST(Mpu6050WriteLog, ReadsLeaveTheLogEmpty) {
    Mpu6050 sensor(ramp(), 0x69);
    Master master(sensor);
    master.read(WHO_AM_I, 0);
    master.gyro(1 * MS);
    EXPECT_TRUE(sensor.writes().empty());
}

// Catches a data-ready flag that is never set, set without a new sample, or not cleared by its
// read: a driver that polls it must see each sample once.
TEST(Mpu6050DataReady, SetByEachSampleAndClearedByReadingIt) {
    Mpu6050 sensor(ramp());
    Master master(sensor);
    master.write(SMPLRT_DIV, 0x07, 0); // 1 ms at 8 kHz / 8
    master.write(PWR_MGMT_1, 0x00, 0);
    EXPECT_EQ(master.read(INT_STATUS, 500 * US), 0x00) << "before the first sample";
    EXPECT_EQ(master.read(INT_STATUS, 1 * MS), 0x01);
    EXPECT_EQ(master.read(INT_STATUS, 1 * MS + 500 * US), 0x00) << "read once already";
    EXPECT_EQ(master.read(INT_STATUS, 5 * MS), 0x01) << "several samples since";
    EXPECT_EQ(master.read(INT_STATUS, 5 * MS), 0x00);
}

struct AttitudeCase {
    const char* name;
    const char* rows; // the turn
    uint8_t accel_config;
    std::array<int16_t, 3> expected; // raw, within 1 %
};

class Mpu6050Attitude : public testing::TestWithParam<AttitudeCase> {};

// Catches gravity on the wrong axis or with the wrong sign after a turn, a wrong scale for
// AFS_SEL, or a turn integrated at the wrong rate: each case turns the device by 90 degrees
// about one axis in 1 s (or not at all) and reads the accelerometer after it.
TEST_P(Mpu6050Attitude, GravityFollowsTheTurn) {
    const AttitudeCase& c = GetParam();
    Mpu6050 sensor(scenario(c.rows));
    Master master(sensor);
    master.write(ACCEL_CONFIG, c.accel_config, 0);
    master.write(PWR_MGMT_1, 0x00, 0);
    const std::array<int16_t, 3> got = master.accel(2'000 * MS);
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got.at(i), c.expected.at(i), 164) << "axis " << i;
    }
    EXPECT_EQ(master.temperature(2'000 * MS), -3920) << "25 deg C";
}

INSTANTIATE_TEST_SUITE_P(
    Turns, Mpu6050Attitude,
    testing::Values(
        AttitudeCase{"AtRestFlat", "0,0,0,0\n", 0x00, {0, 0, 16384}},
        AttitudeCase{"AtRestAt4g", "0,0,0,0\n", 0x08, {0, 0, 8192}},
        // Turning +90 about x raises the y axis: +1 g on y.
        AttitudeCase{"RollAboutX", "0,90,0,0\n1,90,0,0\n1.000001,0,0,0\n", 0x00, {0, 16384, 0}},
        // Turning +90 about y lowers the x axis: -1 g on x.
        AttitudeCase{"PitchAboutY", "0,0,90,0\n1,0,90,0\n1.000001,0,0,0\n", 0x00, {-16384, 0, 0}},
        // A turn about z leaves gravity on z.
        AttitudeCase{"YawAboutZ", "0,0,0,90\n1,0,0,90\n1.000001,0,0,0\n", 0x00, {0, 0, 16384}}),
    support::RowName());

// Catches a register left out that a driver uses silently, a note repeated, or one for a write of
// zero (what a reset leaves), of a bit the model does model, or for a read that asks nothing of
// what is missing.
TEST(Mpu6050Unmodelled, NotesEachRegisterLeftOutOnce) {
    Mpu6050 sensor(ramp());
    Master master(sensor);
    master.write(0x6C, 0x00, 0);        // PWR_MGMT_2 as reset leaves it
    (void)master.read(0x6C, 0);         // a read of a register left out, not of its data
    master.write(0x6C, 0x07, 0);        // PWR_MGMT_2: the gyro's axes in standby
    master.write(0x6C, 0x07, 1 * MS);   // again
    master.write(0x23, 0x78, 1 * MS);   // FIFO_EN: the gyro's and accelerometer's data, modelled
    master.write(0x23, 0x01, 1 * MS);   // FIFO_EN: slave 0's data, not
    master.write(0x6A, 0x44, 1 * MS);   // USER_CTRL: FIFO on and reset, modelled
    (void)master.read(0x0D, 2, 2 * MS); // SELF_TEST
    EXPECT_EQ(
        sensor.unmodelled(),
        (std::vector<std::string>{"the sensor's PWR_MGMT_2 (0x6C) was written 0x07: not modelled",
                                  "the sensor's FIFO_EN (0x23) was written 0x01: not modelled",
                                  "the sensor's SELF_TEST (0x0D) was read: not modelled",
                                  "the sensor's SELF_TEST (0x0E) was read: not modelled"}));
}

// Rows of a steered run: rest, with the part's noise of `noise_dps` from 0 on.
class SteadyRows final : public MotionScenario::RowSource {
  public:
    explicit SteadyRows(double noise_dps) : noise_dps_(noise_dps) {}
    std::optional<MotionScenario::Row> next() override {
        const MotionScenario::Row row{.time = time_, .rates = {}, .noise_dps = noise_dps_};
        time_ += 5 * MS;
        return row;
    }

  private:
    double noise_dps_;
    Nanoseconds time_ = 0;
};

// Catches noise that a row carries but the part does not add, noise added to fewer samples or
// axes, at another size, or the same draw twice, and noise where a row asks for none: 2000 samples
// at 1 kHz of a part at rest with 2 deg/s of noise read as that standard deviation, about 0.
TEST(Mpu6050SteeredNoise, IsThePartsWhiteNoiseOnEverySample) {
    for (const double noise : {0.0, 2.0}) {
        Mpu6050 sensor(MotionScenario::streamed(std::make_unique<SteadyRows>(noise)));
        Master master(sensor);
        master.write(CONFIG, 0x01, 0);
        master.write(PWR_MGMT_1, 0x00, 0);
        std::array<double, 3> sum{};
        std::array<double, 3> squares{};
        int repeats = 0;
        std::array<int16_t, 3> before{};
        constexpr int SAMPLES = 2000;
        for (int n = 1; n <= SAMPLES; ++n) {
            const std::array<int16_t, 3> got = master.gyro(n * MS + 500 * US);
            repeats += got == before && noise > 0.0 ? 1 : 0;
            before = got;
            for (std::size_t axis = 0; axis < 3; ++axis) {
                const double dps = got.at(axis) / 131.0;
                sum.at(axis) += dps;
                squares.at(axis) += dps * dps;
            }
        }
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const double mean = sum.at(axis) / SAMPLES;
            const double sd = std::sqrt(squares.at(axis) / SAMPLES - mean * mean);
            EXPECT_NEAR(mean, 0.0, 0.15) << noise << " axis " << axis;
            EXPECT_NEAR(sd, noise, 0.1 * noise + 0.01) << noise << " axis " << axis;
        }
        EXPECT_EQ(repeats, 0) << "a fresh draw each sample";
    }
}

constexpr uint8_t FIFO_EN = 0x23;
constexpr uint8_t USER_CTRL = 0x6A;
constexpr uint8_t FIFO_COUNT_H = 0x72;
constexpr uint8_t FIFO_R_W = 0x74;
constexpr uint8_t GYRO_FIFO = 0x70; // x, y and z
constexpr uint8_t ALL_FIFO = 0xF8;  // temperature, the gyroscope, the accelerometer
constexpr uint8_t FIFO_ON = 0x40;
constexpr uint8_t FIFO_RESET = 0x04;

// A part sampling at 1 kHz (the DLPF on, CONFIG 1), awake from 0, its FIFO on with `selected`.
struct FifoPart {
    explicit FifoPart(uint8_t selected) {
        master.write(CONFIG, 0x01, 0);
        master.write(FIFO_EN, selected, 0);
        master.write(USER_CTRL, FIFO_ON, 0);
        master.write(PWR_MGMT_1, 0x00, 0);
    }
    uint16_t count(Nanoseconds t) {
        const auto b = master.read(FIFO_COUNT_H, 2, t);
        return static_cast<uint16_t>((b[0] << 8U) | b[1]);
    }
    std::vector<int16_t> words(std::size_t count, Nanoseconds t) {
        const std::vector<uint8_t> bytes = master.read(FIFO_R_W, 2 * count, t);
        std::vector<int16_t> out;
        for (std::size_t i = 0; i < bytes.size(); i += 2) {
            out.push_back(
                static_cast<int16_t>(static_cast<uint16_t>((bytes[i] << 8U) | bytes[i + 1])));
        }
        return out;
    }
    Mpu6050 sensor{ramp()};
    Master master{sensor};
};

// Catches a sample missed between two reads, samples out of order or from the wrong instant,
// the axes or bytes in the wrong order, a read that does not take its bytes, and an empty FIFO
// that reads other than the last byte: 5 samples of the ramp (x rises 131 LSB a millisecond)
// come out as 30 bytes, read in one burst.
TEST(Mpu6050Fifo, HoldsEverySampleInRegisterOrder) {
    FifoPart part(GYRO_FIFO);
    EXPECT_EQ(part.count(5 * MS + 500 * US), 30U);
    const std::vector<int16_t> words = part.words(15, 5 * MS + 500 * US);
    for (std::size_t n = 0; n < 5; ++n) {
        const int16_t x = raw_at(static_cast<Nanoseconds>(n + 1) * MS);
        EXPECT_EQ(words.at(3 * n), x) << n;
        EXPECT_EQ(words.at(3 * n + 1), -x) << n;
        const double z_dps = 0.5 * static_cast<double>(n + 1); // z rises half as fast
        EXPECT_EQ(words.at(3 * n + 2), static_cast<int16_t>(std::lround(z_dps * 131.0))) << n;
    }
    EXPECT_EQ(part.count(5 * MS + 600 * US), 0U);
    const auto last = static_cast<uint8_t>(static_cast<uint16_t>(words.back()) & 0xFFU);
    EXPECT_EQ(part.master.read(FIFO_R_W, 5 * MS + 600 * US), last) << "empty: the last byte read";
}

// Catches a FIFO that grows past 1024 bytes, keeps the oldest bytes, says nothing of the overflow,
// or keeps saying it: 14-byte frames (accelerometer, temperature, gyroscope) at 1 kHz fill it in
// 74 ms; after 200 ms it holds the newest 1024 bytes, so its last frame is the latest sample's.
TEST(Mpu6050Fifo, OverflowKeepsTheNewestBytesAndIsFlaggedOnce) {
    FifoPart part(ALL_FIFO);
    EXPECT_EQ(part.master.read(INT_STATUS, 50 * MS) & 0x10, 0x00);
    EXPECT_EQ(part.count(200 * MS + 500 * US), 1024U);
    EXPECT_EQ(part.master.read(INT_STATUS, 200 * MS + 500 * US) & 0x10, 0x10);
    EXPECT_EQ(part.master.read(INT_STATUS, 200 * MS + 500 * US) & 0x10, 0x00)
        << "cleared by reading";
    const std::vector<int16_t> words = part.words(512, 200 * MS + 500 * US);
    EXPECT_EQ(words.at(511 - 2), raw_at(200 * MS)) << "the last frame's gyro x";
    EXPECT_EQ(words.at(511 - 3), -3920) << "its temperature";
}

// Catches a reset that leaves bytes behind or stays set, a count loaded by its low byte, and a
// FIFO that fills while it is off.
TEST(Mpu6050Fifo, ResetEmptiesItAndTheCountIsLoadedByItsHighByte) {
    FifoPart part(GYRO_FIFO);
    EXPECT_EQ(part.count(3 * MS + 500 * US), 18U);
    EXPECT_EQ(part.master.read(0x73, 6 * MS + 500 * US), 18U)
        << "the low byte alone: the count loaded last";
    part.master.write(USER_CTRL, FIFO_ON | FIFO_RESET, 6 * MS + 500 * US);
    EXPECT_EQ(part.master.read(USER_CTRL, 6 * MS + 500 * US), FIFO_ON)
        << "FIFO_RESET clears itself";
    EXPECT_EQ(part.count(6 * MS + 500 * US), 0U);
    EXPECT_EQ(part.count(7 * MS + 500 * US), 6U);
    part.master.write(USER_CTRL, 0x00, 7 * MS + 500 * US);
    EXPECT_EQ(part.count(20 * MS), 6U) << "off: nothing added";
}

} // namespace
} // namespace devices
