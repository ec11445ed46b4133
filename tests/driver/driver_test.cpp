// The MPU-6050 driver: what it puts on the wire, how it decodes a sample, and what it leaves
// behind when a transfer fails.
#include "main.h"
#include "support/fake_gyro.h"
#include "support/firmware_fixture.h"
#include "support/recorder.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace {

using support::FakeGyro;
using support::Sample;
using support::Transaction;

constexpr uint8_t ADDRESS = 0x68;

class Driver : public support::FirmwareTest {
  protected:
    void SetUp() override {
        support::FirmwareTest::SetUp();
        set_up_i2c1_and_usart2();
    }
};

// The identity read, then the four configuration writes in order with their values.
TEST_F(Driver, IdentifiesThenConfiguresTheSensor) {
    FakeGyro gyro;
    sim::attach_i2c1_device(ADDRESS, gyro);
    MPU6050_Init();
    const std::vector<Transaction> expected{
        {.read = true, .reg = 0x75, .data = {0x68}},  {.read = false, .reg = 0x6B, .data = {0x00}},
        {.read = false, .reg = 0x19, .data = {0x07}}, {.read = false, .reg = 0x1C, .data = {0x00}},
        {.read = false, .reg = 0x1B, .data = {0x00}},
    };
    EXPECT_EQ(gyro.transactions(), expected);
}

struct ForeignIdentity {
    const char* name;
    uint8_t identity;
};

class DriverForeignIdentity : public Driver, public testing::WithParamInterface<ForeignIdentity> {};

// A sensor that is not an MPU-6050 (or a clone answering otherwise) is never configured.
TEST_P(DriverForeignIdentity, SkipsEveryConfigurationWrite) {
    FakeGyro gyro(GetParam().identity);
    sim::attach_i2c1_device(ADDRESS, gyro);
    MPU6050_Init();
    ASSERT_EQ(gyro.transactions().size(), 1U);
    EXPECT_TRUE(gyro.transactions()[0].read);
    EXPECT_TRUE(gyro.writes().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, DriverForeignIdentity,
                         testing::Values(ForeignIdentity{"Identity69", 0x69},
                                         ForeignIdentity{"Identity00", 0x00},
                                         ForeignIdentity{"IdentityFF", 0xFF}),
                         support::RowName());

// With no device the identity read fails, `check` stays 0 and nothing more is sent.
TEST_F(Driver, NoSensorMeansOneIdentityAttemptOnly) {
    support::Recorder recorder;
    sim::add_sink(recorder);
    MPU6050_Init();
    EXPECT_EQ(recorder.starts().size(), 1U);
}

struct Decoding {
    const char* name;
    Sample bytes;
    int16_t x, y, z;
    float gx, gy, gz;
};

class DriverDecoding : public Driver, public testing::WithParamInterface<Decoding> {};

// High byte first, two's complement, axes in the order x, y, z; rates bit-exact.
TEST_P(DriverDecoding, DecodesRawWordsAndRates) {
    FakeGyro gyro;
    gyro.script({GetParam().bytes});
    sim::attach_i2c1_device(ADDRESS, gyro);
    MPU6050_Read_Gyro();
    EXPECT_EQ(Gyro_X_RAW, GetParam().x);
    EXPECT_EQ(Gyro_Y_RAW, GetParam().y);
    EXPECT_EQ(Gyro_Z_RAW, GetParam().z);
    EXPECT_EQ(std::bit_cast<uint32_t>(Gx), std::bit_cast<uint32_t>(GetParam().gx));
    EXPECT_EQ(std::bit_cast<uint32_t>(Gy), std::bit_cast<uint32_t>(GetParam().gy));
    EXPECT_EQ(std::bit_cast<uint32_t>(Gz), std::bit_cast<uint32_t>(GetParam().gz));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DriverDecoding,
    testing::Values(Decoding{"WholeRates",
                             {0x00, 0x83, 0xFF, 0x7D, 0x41, 0x80},
                             131,
                             -131,
                             16768,
                             1.0F,
                             -1.0F,
                             128.0F},
                    Decoding{"Extremes",
                             {0x80, 0x00, 0x7F, 0xFF, 0x00, 0x01},
                             -32768,
                             32767,
                             1,
                             -250.1374053955078125F,
                             250.1297760009765625F,
                             0.0076335878111422061920166015625F},
                    Decoding{
                        "Zero", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 0, 0, 0, 0.0F, 0.0F, 0.0F}),
    support::RowName());

// A read that fails leaves zeros, not the previous sample: every read replaces all six fields.
TEST_F(Driver, FailedReadGivesRatesOfZero) {
    FakeGyro gyro;
    gyro.script({{0x00, 0x83, 0x00, 0x83, 0x00, 0x83}});
    sim::attach_i2c1_device(ADDRESS, gyro);
    MPU6050_Read_Gyro();
    ASSERT_EQ(Gz, 1.0F);
    for (const unsigned nack_at : {0U, 2U}) { // the write address, the read address
        sim::faults().i2c_nack = sim::I2cNack{.byte = nack_at, .every_transfer = false};
        MPU6050_Read_Gyro();
        EXPECT_EQ(Gyro_X_RAW, 0) << "NACK at byte " << nack_at;
        EXPECT_EQ(Gy, 0.0F) << "NACK at byte " << nack_at;
        EXPECT_EQ(Gz, 0.0F) << "NACK at byte " << nack_at;
        MPU6050_Read_Gyro();
        EXPECT_EQ(Gz, 1.0F) << "the handle is not ready again after NACK at " << nack_at;
    }
}

// A sample read takes 84 bit times at 100 kHz; a bus held by another master costs just over
// the 25 ms busy time-out and yields zeros, and the next read goes through.
TEST_F(Driver, ReadTimingAndBusyBus) {
    FakeGyro gyro;
    gyro.script({{0x00, 0x83, 0x00, 0x83, 0x00, 0x83}});
    sim::attach_i2c1_device(ADDRESS, gyro);
    auto start = now_ns();
    MPU6050_Read_Gyro();
    EXPECT_NEAR(static_cast<double>(now_ns() - start), 840'000.0, 20'000.0);

    sim::faults().i2c_bus_busy = true;
    start = now_ns();
    MPU6050_Read_Gyro();
    EXPECT_GT(now_ns() - start, 25 * sim::NS_PER_MS);
    EXPECT_LE(now_ns() - start, 27 * sim::NS_PER_MS);
    EXPECT_EQ(Gz, 0.0F);

    sim::faults().i2c_bus_busy = false;
    MPU6050_Read_Gyro();
    EXPECT_EQ(Gz, 1.0F);
}

} // namespace
