// The board image itself on the emulated chip: the state its bring-up leaves in the models, and
// how it behaves when the chip or the sensor fails.
#include "devices/motion_scenario.h"
#include "devices/mpu6050.h"
#include "emu/board.h"
#include "support/recorder.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr trace::Nanoseconds MS = 1'000'000;

class BoardImage : public testing::Test {
  protected:
    BoardImage() : board_(std::filesystem::path(FIRMWARE_ELF)) { board_.add_sink(recorder_); }

    emu::Board board_;
    support::Recorder recorder_;
};

// After bring-up: 80 MHz from the PLL (MSI x40 /2), latency 4, Range 1, the kernel clocks, the
// USB clock, USART2 at 9600 8N1 transmit-only, I2C1 at 100 kHz, the interrupt set-up, the USB
// disconnected and the FPU open.
TEST_F(BoardImage, BringUpEndState) {
    devices::Mpu6050 sensor{devices::MotionScenario{}};
    board_.attach_sensor(sensor);
    const auto result = board_.run_until(20 * MS);
    ASSERT_FALSE(result.halt) << result.halt->location;
    const emu::BoardState state = board_.chip().state();
    EXPECT_EQ(state.sysclk_source, 3U);
    EXPECT_EQ(state.sysclk_hz, 80'000'000U);
    EXPECT_EQ(state.hclk_hz, 80'000'000U);
    EXPECT_EQ(state.pclk1_hz, 80'000'000U);
    EXPECT_EQ(state.pclk2_hz, 80'000'000U);
    EXPECT_EQ(state.pll.source, 1U);
    EXPECT_EQ(state.pll.m, 1U);
    EXPECT_EQ(state.pll.n, 40U);
    EXPECT_EQ(state.pll.r, 2U);
    EXPECT_EQ(state.pll.q, 2U);
    EXPECT_EQ(state.pll.p, 7U);
    EXPECT_TRUE(state.pll.r_enabled);
    EXPECT_FALSE(state.pll.q_enabled);
    EXPECT_FALSE(state.pll.p_enabled);
    EXPECT_TRUE(state.pll_ready);
    EXPECT_EQ(state.flash_latency, 4U);
    EXPECT_EQ(state.vos, 1U);
    EXPECT_EQ(state.usart2_clock_selection, 0U);
    EXPECT_EQ(state.i2c1_clock_selection, 0U);
    EXPECT_EQ(state.clk48_selection, 1U);
    EXPECT_EQ(state.pllsai1.n, 24U);
    EXPECT_TRUE(state.pllsai1_48m_on);
    EXPECT_EQ(state.clk48_hz, 48'000'000U);
    EXPECT_EQ(state.usart2_brr, 8333U);
    EXPECT_EQ(state.usart2_cr1 & 0x1000'160DU, 0x0000'0009U) << "8N1, TE and UE, no RE";
    EXPECT_EQ(state.i2c1_timingr, 0x10909CECU);
    EXPECT_TRUE(state.i2c1_analog_filter_on);
    EXPECT_EQ(state.i2c1_digital_filter, 0U);
    EXPECT_TRUE(state.irq38_enabled);
    EXPECT_EQ(state.irq38_priority, 0U);
    EXPECT_EQ(state.systick_reload, 79'999U);
    EXPECT_EQ(state.systick_ctrl & 0x7U, 0x7U) << "counter on, interrupt on, processor clock";
    EXPECT_EQ(state.systick_priority, 15U << 4);
    EXPECT_EQ(state.prigroup, 3U);
    EXPECT_FALSE(state.usb_pull_up);
    EXPECT_EQ(state.cpacr & 0x00F0'0000U, 0x00F0'0000U);
    EXPECT_EQ(state.vtor, 0U);
    EXPECT_TRUE(board_.chip().warnings().empty()) << board_.chip().warnings().front();
}

// Port A as the board uses it: mode, type, speed, pull and alternate function per pin.
TEST_F(BoardImage, PinConfiguration) {
    (void)board_.run_until(20 * MS);
    struct Expected {
        unsigned pin;
        uint32_t mode; // MODER: 1 output, 2 alternate
        uint32_t open_drain;
        uint32_t speed;
        uint32_t af;
    };
    const std::vector<Expected> table{{2, 2, 0, 3, 7},  {3, 2, 0, 3, 7},  {8, 1, 0, 0, 0},
                                      {9, 2, 1, 3, 4},  {10, 2, 1, 3, 4}, {11, 2, 0, 3, 10},
                                      {12, 2, 0, 3, 10}};
    const auto& port = board_.chip().gpioa();
    for (const auto& e : table) {
        const emu::PinConfig pin = port.pin(e.pin);
        EXPECT_EQ(pin.mode, e.mode) << "PA" << e.pin;
        EXPECT_EQ(pin.otype, e.open_drain) << "PA" << e.pin;
        EXPECT_EQ(pin.speed, e.speed) << "PA" << e.pin;
        EXPECT_EQ(pin.pull, 0U) << "PA" << e.pin;
        EXPECT_EQ(pin.af, e.af) << "PA" << e.pin;
    }
    EXPECT_TRUE(port.driven(8).value_or(false)) << "PA8 drives high until calibration ends";
}

struct ChipFault {
    std::string name;
    emu::ChipFaults faults;
    bool pa8_high;
};

class BoardImageChipFault : public BoardImage, public testing::WithParamInterface<ChipFault> {};

// A clock that never comes halts the image in Error_Handler: PA8 never driven if the system
// clock fails, high if the USB clock fails later; no byte either way.
TEST_P(BoardImageChipFault, HaltsInErrorHandler) {
    board_.chip().set_faults(GetParam().faults);
    const auto result = board_.run(2000 * MS);
    ASSERT_TRUE(result.halt);
    EXPECT_EQ(result.halt->function, "Error_Handler");
    EXPECT_TRUE(recorder_.bytes.empty());
    if (GetParam().pa8_high) {
        ASSERT_EQ(recorder_.levels.size(), 1U);
        EXPECT_TRUE(recorder_.levels[0].level);
    } else {
        EXPECT_TRUE(recorder_.levels.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoardImageChipFault,
    testing::Values(ChipFault{"PllNeverLocks", {.pll_never_locks = true}, false},
                    ChipFault{"Pllsai1NeverLocks", {.pllsai1_never_locks = true}, true}),
    support::RowName());

// Without a sensor the loop still sends a byte every iteration.
TEST_F(BoardImage, NoSensorStillSendsBytes) {
    const auto result = board_.run(7000 * MS);
    EXPECT_FALSE(result.halt);
    EXPECT_GT(recorder_.bytes.size(), 40U);
    for (const auto& byte : recorder_.bytes) {
        EXPECT_EQ(byte.value, 0U);
    }
}

// A sensor answering another identity is never configured: no register write reaches it.
TEST_F(BoardImage, ForeignIdentityGetsNoConfigurationWrite) {
    devices::Mpu6050 sensor{devices::MotionScenario{}, 0x69};
    board_.attach_sensor(sensor);
    (void)board_.run(6000 * MS);
    EXPECT_TRUE(sensor.writes().empty());
    EXPECT_FALSE(recorder_.bytes.empty());
}

} // namespace
