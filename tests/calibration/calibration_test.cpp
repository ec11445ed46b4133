// The rest-band calibration: 50 samples about 100 ms apart, edges truncated toward zero, PA8
// low once at the end.
#include "main.h"
#include "support/fake_gyro.h"
#include "support/firmware_fixture.h"
#include "support/recorder.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using support::FakeGyro;
using support::Sample;

constexpr int SAMPLES = 50;

Sample sample(int16_t x, int16_t y, int16_t z) {
    const auto hi = [](int16_t v) { return static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8U); };
    const auto lo = [](int16_t v) {
        return static_cast<uint8_t>(static_cast<uint16_t>(v) & 0xFFU);
    };
    return {hi(x), lo(x), hi(y), lo(y), hi(z), lo(z)};
}

struct Case {
    std::string name;
    std::vector<int16_t> z; // raw z words, repeated in turn to fill the 50 samples
    std::vector<int16_t> y;
    int16_t min_z, max_z, min_y, max_y;
};

class Calibration : public support::FirmwareTest, public testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        support::FirmwareTest::SetUp();
        set_up_i2c1_and_usart2();
        sim::attach_i2c1_device(0x68, gyro_);
    }

    FakeGyro gyro_;
};

// The edges are the smallest and largest truncated rates, bounded by the empty band of reset.
TEST_P(Calibration, LearnsTheRestBand) {
    const auto& c = GetParam();
    std::vector<Sample> samples;
    for (int n = 0; n < SAMPLES; ++n) {
        const auto un = static_cast<std::size_t>(n);
        samples.push_back(
            sample(static_cast<int16_t>(-20000 + n), c.y[un % c.y.size()], c.z[un % c.z.size()]));
    }
    gyro_.script(samples);
    MPU6050_CALIB();
    EXPECT_EQ(min_zval, c.min_z);
    EXPECT_EQ(max_zval, c.max_z);
    EXPECT_EQ(min_yval, c.min_y);
    EXPECT_EQ(max_yval, c.max_y);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Calibration,
    testing::Values(Case{"AllZero", {0}, {0}, 0, 0, 0, 0},
                    Case{"TruncationTowardZero", {-118, 118}, {118, -118}, 0, 0, 0, 0},
                    Case{"OneOutlierEachWay", {-118, 118, -395, 262, 50}, {0}, -3, 2, 0, 0},
                    Case{"RateEqualToEdge", {-393, -393, 0}, {0}, -3, 0, 0, 0},
                    Case{"AllAbove129", {129 * 131, 150 * 131, 140 * 131}, {0}, 128, 150, 0, 0},
                    Case{"From128ToBelow129", {128 * 131, 129 * 131 - 1}, {0}, 128, 128, 0, 0},
                    Case{"AllBelowMinus129", {-129 * 131, -150 * 131}, {0}, -150, -128, 0, 0},
                    Case{"Alternating200AndHalf", {200 * 131, 66}, {200 * 131, 66}, 0, 200, 0, 200},
                    Case{"Extremes", {-32768, 32767}, {32767, -32768}, -250, 250, -250, 250}),
    support::RowName());

using CalibrationSignal = support::FirmwareTest;

// The line falls once, after the 50th delay: 50 x (read + more than 100 ms, at most 101 ms).
TEST_F(CalibrationSignal, FallsOnceAfterTheLastDelay) {
    set_up_i2c1_and_usart2();
    HAL_GPIO_WritePin(CALIB_SIGNAL_GPIO_Port, CALIB_SIGNAL_Pin, GPIO_PIN_SET);
    GPIO_InitTypeDef pin{.Pin = CALIB_SIGNAL_Pin,
                         .Mode = GPIO_MODE_OUTPUT_PP,
                         .Pull = GPIO_NOPULL,
                         .Speed = GPIO_SPEED_FREQ_LOW,
                         .Alternate = 0};
    HAL_GPIO_Init(CALIB_SIGNAL_GPIO_Port, &pin);
    support::Recorder recorder;
    sim::add_sink(recorder);
    const auto start = now_ns();
    MPU6050_CALIB();
    ASSERT_EQ(recorder.levels.size(), 1U);
    EXPECT_FALSE(recorder.levels[0].level);
    const auto took = recorder.levels[0].time - start;
    EXPECT_GT(took, sim::NS_PER_MS * SAMPLES * 100);
    EXPECT_LE(took, sim::NS_PER_MS * SAMPLES * 102);
}

} // namespace
