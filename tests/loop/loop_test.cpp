// The control loop from reset: nothing before calibration ends, then one byte every 38 ms, the
// same byte while the code holds, and the loop going on whatever the sensor or the line do.
#include "devices/motion_scenario.h"
#include "devices/mpu6050.h"
#include "main.h"
#include "support/fake_gyro.h"
#include "support/firmware_fixture.h"
#include "support/recorded_run.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

using support::FakeGyro;
using support::Recording;
using support::Sample;

constexpr sim::Nanoseconds MS = sim::NS_PER_MS;
constexpr sim::Nanoseconds RUN_END = 8000 * MS;
constexpr int CALIBRATION_READS = 50;

using Loop = support::FirmwareTest;

std::vector<sim::Nanoseconds> periods(const Recording& run) {
    std::vector<sim::Nanoseconds> out;
    for (std::size_t n = 1; n < run.bytes.size(); ++n) {
        out.push_back(run.bytes[n].time - run.bytes[n - 1].time);
    }
    return out;
}

// At rest: PA8 high at bring-up and low once at the end of calibration, no byte before that,
// then 0x00 every 38 ms.
TEST_F(Loop, RestingDeviceSendsNeutralEvery38Ms) {
    FakeGyro gyro;
    sim::attach_i2c1_device(0x68, gyro);
    const Recording run = support::run_main_until(RUN_END);

    ASSERT_EQ(run.levels.size(), 2U);
    EXPECT_TRUE(run.levels[0].level);
    EXPECT_LT(run.levels[0].time, 10 * MS);
    EXPECT_FALSE(run.levels[1].level);
    EXPECT_GT(run.levels[1].time, 5000 * MS);
    EXPECT_LT(run.levels[1].time, 5200 * MS);

    ASSERT_GT(run.bytes.size(), 40U);
    EXPECT_GT(run.bytes.front().time, run.levels[1].time);
    for (const auto& byte : run.bytes) {
        EXPECT_EQ(byte.value, 0x00);
    }
    for (const auto period : periods(run)) {
        EXPECT_EQ(period, 38 * MS);
    }
    EXPECT_FALSE(run.halted_in());
}

// A steady turn of 50 dps about z selects MOV_FB_PLUS on the fifth byte and the same byte then
// repeats for as long as the code holds.
TEST_F(Loop, TurnSelectsItsCodeAndTheByteRepeats) {
    FakeGyro gyro;
    std::vector<Sample> samples(CALIBRATION_READS, Sample{});
    samples.push_back({0, 0, 0, 0, static_cast<uint8_t>((50 * 131) >> 8),
                       static_cast<uint8_t>((50 * 131) & 0xFF)});
    gyro.script(samples);
    sim::attach_i2c1_device(0x68, gyro);
    const Recording run = support::run_main_until(RUN_END);

    ASSERT_GT(run.bytes.size(), 10U);
    for (std::size_t n = 0; n < run.bytes.size(); ++n) {
        EXPECT_EQ(run.bytes[n].value, n < 4 ? MOV_NEUTRAL : MOV_FB_PLUS) << "byte " << n;
    }
}

struct Fault {
    std::string name;
    bool sensor = true;
    uint8_t identity = 0x68;
    void (*apply)() = [] {};
    sim::Nanoseconds period = 38 * MS; // between bytes, or between sample reads when no byte
    bool bytes_sent = true;
    bool configured = false; // the identity read got through and matched
};

class LoopFault : public Loop, public testing::WithParamInterface<Fault> {};

// After calibration the device turns fast about z. Whatever the sensor or the line do, the loop
// goes on at its pace: a failed read yields rates of zero and so the neutral code (the turn never
// reaches the mapping), an unconfigured sensor sleeps and reads zero, a held line loses the byte.
TEST_P(LoopFault, LoopGoesOn) {
    const auto& fault = GetParam();
    std::istringstream csv("t_s,gx_dps,gy_dps,gz_dps\n0,0,0,0\n5.5,0,0,0\n5.501,0,0,120\n");
    devices::Mpu6050 sensor(devices::MotionScenario::parse(csv), fault.identity);
    if (fault.sensor) {
        sim::attach_i2c1_device(devices::Mpu6050::BUS_ADDRESS, sensor);
    }
    fault.apply();
    const Recording run = support::run_main_until(RUN_END);

    EXPECT_FALSE(run.halted_in());
    ASSERT_EQ(run.levels.size(), 2U) << "calibration did not end";
    EXPECT_EQ(sensor.writes().empty(), !fault.configured);
    if (!fault.bytes_sent) {
        EXPECT_TRUE(run.bytes.empty());
        // Identity read, four writes, 50 calibration reads, then the loop's reads.
        const std::vector<sim::Nanoseconds> starts = run.starts();
        ASSERT_GT(starts.size(), 60U);
        for (std::size_t n = 57; n < starts.size(); ++n) {
            EXPECT_EQ(starts[n] - starts[n - 1], fault.period) << "read " << n;
        }
        return;
    }
    ASSERT_GT(run.bytes.size(), 20U);
    for (const auto& byte : run.bytes) {
        EXPECT_EQ(byte.value, MOV_NEUTRAL);
    }
    for (const auto period : periods(run)) {
        EXPECT_EQ(period, fault.period);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LoopFault,
                         testing::Values(Fault{.name = "NoSensor", .sensor = false},
                                         Fault{.name = "Identity69", .identity = 0x69},
                                         Fault{.name = "Identity00", .identity = 0x00},
                                         Fault{.name = "IdentityFF", .identity = 0xFF},
                                         Fault{
                                             .name = "NackInEverySampleRead",
                                             .apply =
                                                 [] {
                                                     sim::faults().i2c_nack = sim::I2cNack{2, true};
                                                 }},
                                         Fault{.name = "BusHeldBusy",
                                               .apply = [] { sim::faults().i2c_bus_busy = true; },
                                               .period = 64 * MS},
                                         Fault{.name = "UartLineHeld",
                                               .apply = [] { sim::faults().uart_line_held = true; },
                                               .period = 138 * MS,
                                               .bytes_sent = false,
                                               .configured = true}),
                         support::RowName());

} // namespace
