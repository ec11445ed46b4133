// The board's bring-up as main runs it on the simulated chip: the state it leaves, the records it
// fills, and where it stops when a set-up call fails.
#include "main.h"
#include "support/recorded_run.h"
#include "support/row_name.h"
#include "tools/firmware_globals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr sim::Nanoseconds MS = sim::NS_PER_MS;

class Bringup : public testing::Test {
  protected:
    void SetUp() override {
        sim::reset();
        tools::restore_firmware_globals();
    }
    void TearDown() override { sim::reset(); }
};

// Clocks: SYSCLK from the main PLL at 80 MHz (MSI 4 MHz x 40 / 2), Range 1, four wait states,
// PLLSAI1's 48 MHz output for the USB, the kernel clocks of USART2 and I2C1 on PCLK1.
TEST_F(Bringup, ClockTreeAsConfigured) {
    (void)support::run_main_until(20 * MS);
    const auto& tree = sim::clock_tree();
    EXPECT_EQ(tree.sysclk_source, RCC_SYSCLKSOURCE_PLLCLK);
    EXPECT_EQ(tree.pll.source, RCC_PLLSOURCE_MSI);
    EXPECT_EQ(tree.pll.m, 1U);
    EXPECT_EQ(tree.pll.n, 40U);
    EXPECT_EQ(tree.pll.p, 7U);
    EXPECT_EQ(tree.pll.q, 2U);
    EXPECT_EQ(tree.pll.r, 2U);
    EXPECT_TRUE(tree.pll.r_output);
    EXPECT_EQ(tree.msi_range, RCC_MSIRANGE_6);
    EXPECT_EQ(tree.flash_latency, FLASH_LATENCY_4);
    EXPECT_EQ(tree.voltage_scaling, PWR_REGULATOR_VOLTAGE_SCALE1);
    EXPECT_EQ(tree.usart2_clock_selection, RCC_USART2CLKSOURCE_PCLK1);
    EXPECT_EQ(tree.i2c1_clock_selection, RCC_I2C1CLKSOURCE_PCLK1);
    EXPECT_EQ(tree.usb_clock_selection, RCC_USBCLKSOURCE_PLLSAI1);
    EXPECT_TRUE(tree.pllsai1.ready);
    EXPECT_EQ(tree.pllsai1.n, 24U);
    EXPECT_EQ(tree.pllsai1.q, 2U);
    EXPECT_EQ(tree.pllsai1.outputs, RCC_PLLSAI1_48M2CLK);
    EXPECT_EQ(sim::usb_kernel_hz(), 48'000'000U);
    EXPECT_EQ(tree.ahb2enr, RCC_AHB2ENR_GPIOAEN | RCC_AHB2ENR_GPIOHEN);
    EXPECT_EQ(tree.apb1enr1, RCC_APB1ENR1_PWREN | RCC_APB1ENR1_USART2EN | RCC_APB1ENR1_I2C1EN |
                                 RCC_APB1ENR1_USBFSEN);
    EXPECT_EQ(tree.apb2enr, RCC_APB2ENR_SYSCFGEN);
    EXPECT_EQ(SystemCoreClock, 80'000'000U);
    EXPECT_EQ(HAL_RCC_GetHCLKFreq(), 80'000'000U);
    EXPECT_EQ(HAL_RCC_GetPCLK1Freq(), 80'000'000U);
    EXPECT_EQ(HAL_RCC_GetPCLK2Freq(), 80'000'000U);
}

// The tick stays 1 ms at 80 MHz at the lowest priority; USART2's line is on at the highest.
TEST_F(Bringup, TickAndInterruptsAsConfigured) {
    (void)support::run_main_until(20 * MS);
    EXPECT_EQ(sim::systick().reload, 79'999U);
    EXPECT_EQ(sim::systick().period, 1'000'000'000U); // ps
    EXPECT_EQ(uwTickPrio, 15U);
    EXPECT_EQ(sim::nvic().priority_grouping, NVIC_PRIORITYGROUP_4);
    const auto& usart2 = sim::nvic().irqs.at(USART2_IRQn);
    EXPECT_TRUE(usart2.enabled);
    EXPECT_EQ(usart2.preempt_priority, 0U);
    EXPECT_EQ(usart2.sub_priority, 0U);
    EXPECT_FALSE(sim::nvic().irqs.contains(I2C1_EV_IRQn));
    EXPECT_FALSE(sim::nvic().irqs.contains(USB_IRQn));
}

struct PinSetup {
    unsigned pin;
    uint32_t mode;
    uint32_t speed;
    uint32_t alternate;
};

// The pins of port A as the board uses them; none has a pull.
TEST_F(Bringup, PinsAsConfigured) {
    (void)support::run_main_until(20 * MS);
    const std::vector<PinSetup> pins{
        {2, GPIO_MODE_AF_PP, GPIO_SPEED_FREQ_VERY_HIGH, GPIO_AF7_USART2},
        {3, GPIO_MODE_AF_PP, GPIO_SPEED_FREQ_VERY_HIGH, GPIO_AF7_USART2},
        {8, GPIO_MODE_OUTPUT_PP, GPIO_SPEED_FREQ_LOW, 0},
        {9, GPIO_MODE_AF_OD, GPIO_SPEED_FREQ_VERY_HIGH, GPIO_AF4_I2C1},
        {10, GPIO_MODE_AF_OD, GPIO_SPEED_FREQ_VERY_HIGH, GPIO_AF4_I2C1},
        {11, GPIO_MODE_AF_PP, GPIO_SPEED_FREQ_VERY_HIGH, GPIO_AF10_USB_FS},
        {12, GPIO_MODE_AF_PP, GPIO_SPEED_FREQ_VERY_HIGH, GPIO_AF10_USB_FS},
    };
    for (const auto& expected : pins) {
        const auto pin = sim::pin(sim::Port::A, expected.pin);
        EXPECT_EQ(pin.mode, expected.mode) << "PA" << expected.pin;
        EXPECT_EQ(pin.pull, GPIO_NOPULL) << "PA" << expected.pin;
        EXPECT_EQ(pin.speed, expected.speed) << "PA" << expected.pin;
        EXPECT_EQ(pin.alternate, expected.alternate) << "PA" << expected.pin;
    }
    EXPECT_EQ(sim::pin(sim::Port::A, 0).mode, GPIO_MODE_ANALOG)
        << "an unused pin left its reset state";
    // PA8 goes from undriven straight to high, with no low pulse.
    ASSERT_FALSE(sim::pa8_changes().empty());
    EXPECT_TRUE(sim::pa8_changes().front().level);
}

// The peripherals and the records of their handles, as the board set them up.
TEST_F(Bringup, PeripheralsAndHandlesAsConfigured) {
    (void)support::run_main_until(20 * MS);
    EXPECT_EQ(sim::usart2().brr, 8333U);
    EXPECT_EQ(sim::i2c1().timingr, 0x10909CECU);
    EXPECT_TRUE(sim::i2c1().analog_filter);
    EXPECT_EQ(sim::i2c1().digital_filter, 0U);
    EXPECT_TRUE(sim::usb().device_mode);
    EXPECT_FALSE(sim::usb().pull_up) << "the USB device must stay disconnected";
    EXPECT_FALSE(sim::usb().interrupts_enabled);
    EXPECT_EQ(sim::usb().address, 0U);

    EXPECT_EQ(hi2c1.Instance, I2C1);
    EXPECT_EQ(hi2c1.Init.Timing, 0x10909CECU);
    EXPECT_EQ(hi2c1.Init.AddressingMode, I2C_ADDRESSINGMODE_7BIT);
    EXPECT_EQ(hi2c1.Init.OwnAddress1, 0U);
    EXPECT_EQ(hi2c1.State, HAL_I2C_STATE_READY);
    EXPECT_EQ(huart2.Instance, USART2);
    EXPECT_EQ(huart2.Init.BaudRate, 9600U);
    EXPECT_EQ(huart2.Init.WordLength, UART_WORDLENGTH_8B);
    EXPECT_EQ(huart2.Init.StopBits, UART_STOPBITS_1);
    EXPECT_EQ(huart2.Init.Parity, UART_PARITY_NONE);
    EXPECT_EQ(huart2.Init.Mode, UART_MODE_TX);
    EXPECT_EQ(huart2.AdvancedInit.AdvFeatureInit, UART_ADVFEATURE_NO_INIT);
    EXPECT_EQ(huart2.gState, HAL_UART_STATE_READY);
    EXPECT_EQ(hpcd_USB_FS.Instance, USB);
    EXPECT_EQ(hpcd_USB_FS.Init.dev_endpoints, 8U);
    EXPECT_EQ(hpcd_USB_FS.Init.speed, PCD_SPEED_FULL);
    EXPECT_EQ(hpcd_USB_FS.Init.phy_itface, PCD_PHY_EMBEDDED);
    EXPECT_EQ(hpcd_USB_FS.Init.ep0_mps, 0U);
    EXPECT_EQ(hpcd_USB_FS.Init.lpm_enable, 0U);
    for (uint8_t ep = 0; ep < PCD_MAX_ENDPOINTS; ++ep) {
        EXPECT_EQ(hpcd_USB_FS.IN_ep[ep].num, ep);
        EXPECT_EQ(hpcd_USB_FS.IN_ep[ep].is_in, 1U);
        EXPECT_EQ(hpcd_USB_FS.OUT_ep[ep].num, ep);
        EXPECT_EQ(hpcd_USB_FS.OUT_ep[ep].type, EP_TYPE_CTRL);
    }
}

struct Failure {
    std::string name;
    void (*apply)();
    bool pa8_high; // the pins were set up before the failing step
    bool usb_set_up;
    bool usart2_set_up;
    bool i2c1_set_up;
};

class BringupFailure : public Bringup, public testing::WithParamInterface<Failure> {};

// A failed set-up call ends in Error_Handler for good: no byte ever leaves, PA8 is never driven
// when the clock fails and stays high when a later step fails, and the steps after the failing
// one never run.
TEST_P(BringupFailure, HaltsInTheErrorHandler) {
    GetParam().apply();
    const auto run = support::run_main_until(10'000 * MS);
    EXPECT_EQ(run.halted_in(), "Error_Handler");
    EXPECT_TRUE(run.bytes.empty());
    if (GetParam().pa8_high) {
        ASSERT_EQ(run.levels.size(), 1U);
        EXPECT_TRUE(run.levels[0].level);
    } else {
        EXPECT_TRUE(run.levels.empty());
    }
    EXPECT_EQ(sim::usb().device_mode, GetParam().usb_set_up);
    EXPECT_EQ(sim::usart2().enabled, GetParam().usart2_set_up);
    EXPECT_EQ(sim::i2c1().enabled, GetParam().i2c1_set_up);
    EXPECT_TRUE(sim::irq_masked()) << "the error handler masks interrupts, the tick with them";
}

INSTANTIATE_TEST_SUITE_P(
    Table, BringupFailure,
    testing::Values(Failure{"PllNeverLocks", [] { sim::faults().pll_never_locks = true; }, false,
                            false, false, false},
                    Failure{"Pllsai1NeverLocks", [] { sim::faults().pllsai1_never_locks = true; },
                            true, false, false, false},
                    Failure{"Usart2DividerOutOfRange",
                            [] { sim::faults().usart2_kernel_hz = 100'000; }, true, true, false,
                            false},
                    Failure{"I2cFilterBusy", [] { sim::faults().i2c_filter_busy = true; }, true,
                            true, true, true}),
    support::RowName());

} // namespace
