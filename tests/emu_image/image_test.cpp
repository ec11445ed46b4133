// The firmware image on the emulated board: the configuration bring-up leaves in the chip, the
// calibration line and the command stream against the sensor model, the fatal stops of the
// clock faults, and the same events with and without idle skipping.
#include "devices/motion_scenario.h"
#include "devices/mpu6050.h"
#include "emu/board.h"
#include "recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

constexpr trace::Nanoseconds MS = 1'000'000;
constexpr trace::Nanoseconds S = 1'000 * MS;

devices::MotionScenario scenario(const char* csv) {
    std::istringstream in{csv};
    return devices::MotionScenario::parse(in);
}

// At rest through calibration, then a turn about z.
constexpr const char* TURN = "t_s,gx_dps,gy_dps,gz_dps\n0,0,0,0\n6,0,0,0\n6.001,0,0,60\n"
                             "7,0,0,60\n7.001,0,0,0\n";

struct Image : testing::Test {
    emu::Board board{std::filesystem::path(FIRMWARE_IMAGE)};
    devices::Mpu6050 sensor{scenario(TURN)};
    Recorder recorder;
    Image() {
        board.attach_i2c(devices::Mpu6050::bus_address, sensor);
        board.add_sink(recorder);
    }
};

// What bring-up must leave behind: 80 MHz from the PLL, 4 wait states in range 1, the kernel
// clocks, USART2 at 9600 baud, I2C1 at 100 kHz with the analog filter, the tick at 1 ms with
// the lowest priority, line 38 enabled at 0, the USB disconnected, the FPU on, the pins.
TEST_F(Image, BringUpLeavesTheChipConfigured) {
    const emu::RunResult result = board.run_until(200 * MS);
    ASSERT_FALSE(result.halt.has_value()) << result.halt->location;
    const emu::BoardState s = board.state();
    EXPECT_EQ(s.sysclk_source, 3U);
    EXPECT_EQ(s.sysclk_hz, 80'000'000U);
    EXPECT_EQ(s.pclk1_hz, 80'000'000U);
    EXPECT_EQ(s.pll.source, 1U);
    EXPECT_EQ(s.pll.m, 1U);
    EXPECT_EQ(s.pll.n, 40U);
    EXPECT_EQ(s.pll.r, 2U);
    EXPECT_EQ(s.flash_latency, 4U);
    EXPECT_EQ(s.vos, 1U);
    EXPECT_EQ(s.usart2_clock_selection, 0U);
    EXPECT_EQ(s.i2c1_clock_selection, 0U);
    EXPECT_EQ(s.clk48_selection, 1U);
    EXPECT_TRUE(s.pllsai1_48m_on);
    EXPECT_EQ(s.clk48_hz, 48'000'000U);
    EXPECT_EQ(s.usart2_brr, 8333U);
    EXPECT_EQ(s.usart2_cr1 & 0xDU, 0x9U); // UE and TE, RE off
    EXPECT_EQ(s.i2c1_timingr, 0x10909CECU);
    EXPECT_TRUE(s.i2c1_analog_filter_on);
    EXPECT_EQ(s.i2c1_digital_filter, 0U);
    EXPECT_TRUE(s.irq38_enabled);
    EXPECT_EQ(s.irq38_priority, 0U);
    EXPECT_EQ(s.systick_reload, 79'999U);
    EXPECT_EQ(s.systick_ctrl & 7U, 7U);
    EXPECT_EQ(s.systick_priority, 0xF0U);
    EXPECT_EQ(s.prigroup, 3U);
    EXPECT_FALSE(s.usb_pull_up);
    EXPECT_EQ(s.cpacr, 0x00F00000U);
    EXPECT_EQ(s.vtor, 0U);

    struct Pin {
        unsigned n;
        uint32_t mode, otype, speed, af;
    };
    for (const Pin& p :
         {Pin{2, 2, 0, 3, 7}, Pin{3, 2, 0, 3, 7}, Pin{8, 1, 0, 0, 0}, Pin{9, 2, 1, 3, 4},
          Pin{10, 2, 1, 3, 4}, Pin{11, 2, 0, 3, 10}, Pin{12, 2, 0, 3, 10}}) {
        const emu::PinConfig c = board.gpioa().pin(p.n);
        EXPECT_EQ(c.mode, p.mode) << "PA" << p.n;
        EXPECT_EQ(c.otype, p.otype) << "PA" << p.n;
        EXPECT_EQ(c.speed, p.speed) << "PA" << p.n;
        EXPECT_EQ(c.pull, 0U) << "PA" << p.n;
        EXPECT_EQ(c.af, p.af) << "PA" << p.n;
    }
    EXPECT_TRUE(board.warnings().empty()) << board.warnings().front();
}

// PA8 goes high at pin set-up and low after a little over 5 s of calibration; then one byte
// per 38 ms loop at 9600 baud, the neutral code at rest and another code during the turn.
TEST_F(Image, CalibrationThenOneCommandPerLoop) {
    const emu::RunResult result = board.run(8 * S);
    EXPECT_FALSE(result.halt.has_value());
    ASSERT_EQ(recorder.pa8_levels.size(), 2U);
    EXPECT_TRUE(recorder.pa8_levels[0].level);
    EXPECT_LT(recorder.pa8_levels[0].time, 10 * MS);
    EXPECT_FALSE(recorder.pa8_levels[1].level);
    EXPECT_GT(recorder.pa8_levels[1].time, 5 * S);
    EXPECT_LT(recorder.pa8_levels[1].time, 6 * S);
    ASSERT_GT(recorder.bytes.size(), 50U);
    EXPECT_GT(recorder.bytes.front().time, recorder.pa8_levels[1].time);
    EXPECT_EQ(recorder.bytes.front().bit, 8333ULL * 12'500ULL);
    const trace::Nanoseconds gap = recorder.bytes[11].time - recorder.bytes[10].time;
    EXPECT_NEAR(static_cast<double>(gap), 38.0 * MS, 0.1 * MS);
    EXPECT_EQ(recorder.bytes.front().value, 0);
    EXPECT_TRUE(std::any_of(recorder.bytes.begin(), recorder.bytes.end(),
                            [](const Recorder::Byte& b) { return b.value != 0; }));
    EXPECT_EQ(recorder.ends, 1);
}

struct FaultCase {
    const char* name;
    emu::ChipFaults faults;
    size_t pa8_events; // Error_Handler leaves PA8 as it was
};

class ImageFaults : public testing::TestWithParam<FaultCase> {};

// A PLL that never locks must end in Error_Handler: before the pins for the main PLL (PA8
// never driven), after them for PLLSAI1 (PA8 stays high); no byte is ever sent.
TEST_P(ImageFaults, ClockFaultEndsInErrorHandler) {
    emu::Board board{std::filesystem::path(FIRMWARE_IMAGE)};
    devices::Mpu6050 sensor{scenario(TURN)};
    board.attach_i2c(devices::Mpu6050::bus_address, sensor);
    Recorder recorder;
    board.add_sink(recorder);
    board.set_faults(GetParam().faults);
    const emu::RunResult result = board.run(2 * S);
    ASSERT_TRUE(result.halt.has_value());
    EXPECT_EQ(result.halt->function, "Error_Handler");
    EXPECT_LT(result.time, 100 * MS);
    EXPECT_EQ(recorder.pa8_levels.size(), GetParam().pa8_events);
    EXPECT_TRUE(recorder.bytes.empty());
    ASSERT_EQ(recorder.halts.size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Clocks, ImageFaults,
                         testing::Values(FaultCase{"pll", {.pll_never_locks = true}, 0},
                                         FaultCase{"pllsai1", {.pllsai1_never_locks = true}, 1}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Skipping idle rounds must not move any event of the image: bring-up, sensor set-up and the
// calibration samples over I2C come out the same to the nanosecond.
TEST(ImageIdleSkipping, SameEventsWithAndWithoutSkipping) {
    Recorder recorders[2];
    for (int skip = 0; skip < 2; ++skip) {
        emu::Board board{std::filesystem::path(FIRMWARE_IMAGE)};
        devices::Mpu6050 sensor{scenario(TURN)};
        board.attach_i2c(devices::Mpu6050::bus_address, sensor);
        board.add_sink(recorders[skip]);
        board.set_idle_skipping(skip == 1);
        board.run(1 * S);
    }
    EXPECT_EQ(recorders[0].pa8_levels, recorders[1].pa8_levels);
    ASSERT_EQ(recorders[0].bus.size(), recorders[1].bus.size());
    EXPECT_GT(recorders[0].bus.size(), 100U);
    for (size_t i = 0; i < recorders[0].bus.size(); ++i) {
        EXPECT_EQ(recorders[0].bus[i].time, recorders[1].bus[i].time) << i;
        EXPECT_EQ(recorders[0].bus[i].value, recorders[1].bus[i].value) << i;
    }
}

} // namespace
