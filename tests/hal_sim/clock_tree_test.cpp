// The clock calls of the bring-up: the state they leave, and how each one fails.
#include "sim_fixture.h"
#include "support/row_name.h"

#include <functional>

namespace sim_test {
namespace {

using sim_test::PrintTo; // found by the tables' printing

class ClockTreeTest : public SimTest {};

// Catches a clock tree that does not end at 80 MHz from the PLL with 4 wait states, or a
// SystemCoreClock that disagrees with the bus clocks.
TEST_F(ClockTreeTest, BoardSetUpEndsAt80MhzFromThePll) {
    start_at_80mhz();
    const sim::ClockTree& tree = sim::clock_tree();
    EXPECT_EQ(tree.sysclk_source, RCC_SYSCLKSOURCE_PLLCLK);
    EXPECT_EQ(tree.flash_latency, FLASH_LATENCY_4);
    EXPECT_EQ(tree.voltage_scaling, PWR_REGULATOR_VOLTAGE_SCALE1);
    EXPECT_TRUE(tree.pll.ready);
    EXPECT_TRUE(tree.pll.r_output);
    EXPECT_EQ(tree.pll.source, RCC_PLLSOURCE_MSI);
    EXPECT_EQ(tree.pll.m, 1U);
    EXPECT_EQ(tree.pll.n, 40U);
    EXPECT_EQ(tree.pll.p, 7U);
    EXPECT_EQ(tree.pll.q, 2U);
    EXPECT_EQ(tree.pll.r, 2U);
    EXPECT_EQ(SystemCoreClock, 80'000'000U);
    EXPECT_EQ(HAL_RCC_GetSysClockFreq(), 80'000'000U);
    EXPECT_EQ(HAL_RCC_GetHCLKFreq(), 80'000'000U);
    EXPECT_EQ(HAL_RCC_GetPCLK1Freq(), 80'000'000U);
    EXPECT_EQ(HAL_RCC_GetPCLK2Freq(), 80'000'000U);
    EXPECT_EQ(sim::usart2_kernel_hz(), 80'000'000U);
    EXPECT_EQ(sim::i2c1_kernel_hz(), 80'000'000U);
    EXPECT_EQ(sim::systick().reload, 79'999U);
}

// Catches an oscillator step that already switches the system clock, or that leaves the tick
// unprogrammed after recomputing the core clock.
TEST_F(ClockTreeTest, OscillatorStepLocksThePllButKeepsTheMsi) {
    ASSERT_EQ(HAL_Init(), HAL_OK);
    sim::advance_by(300 * US);
    RCC_OscInitTypeDef osc = board_oscillators();
    ASSERT_EQ(HAL_RCC_OscConfig(&osc), HAL_OK);
    EXPECT_EQ(sim::clock_tree().sysclk_source, RCC_SYSCLKSOURCE_MSI);
    EXPECT_TRUE(sim::clock_tree().pll.ready);
    EXPECT_EQ(sim::clock_tree().flash_latency, FLASH_LATENCY_0);
    EXPECT_EQ(SystemCoreClock, 4'000'000U);
    EXPECT_EQ(sim::systick().reload, 3'999U);
    EXPECT_EQ(sim::systick().next_tick, 1'300 * US); // programmed again before the PLL wait
    EXPECT_EQ(uwTickPrio, 15U);
}

// Each case runs from HAL_Init at reset; `call` makes the failing call.
struct ClockFault {
    const char* name;
    std::function<void()> arrange;
    std::function<HAL_StatusTypeDef()> call;
    HAL_StatusTypeDef status;
};

HAL_StatusTypeDef osc_with(const std::function<void(RCC_OscInitTypeDef&)>& change) {
    RCC_OscInitTypeDef osc = board_oscillators();
    change(osc);
    return HAL_RCC_OscConfig(&osc);
}

HAL_StatusTypeDef bus_clocks_with(const std::function<void(RCC_ClkInitTypeDef&)>& change,
                                  uint32_t latency = FLASH_LATENCY_4) {
    RCC_ClkInitTypeDef clk = board_bus_clocks();
    change(clk);
    return HAL_RCC_ClockConfig(&clk, latency);
}

void lock_pll() {
    RCC_OscInitTypeDef osc = board_oscillators();
    ASSERT_EQ(HAL_RCC_OscConfig(&osc), HAL_OK);
}

void run_from_pll() {
    lock_pll();
    RCC_ClkInitTypeDef clk = board_bus_clocks();
    ASSERT_EQ(HAL_RCC_ClockConfig(&clk, FLASH_LATENCY_4), HAL_OK);
}

void nothing() {}

const ClockFault CLOCK_FAULTS[] = {
    {"voltage_range_unknown", nothing, [] { return HAL_PWREx_ControlVoltageScaling(0x600U); },
     HAL_ERROR},
    {"osc_null", nothing, [] { return HAL_RCC_OscConfig(nullptr); }, HAL_ERROR},
    {"osc_unmodelled_oscillator", nothing,
     [] { return osc_with([](auto& o) { o.OscillatorType |= RCC_OSCILLATORTYPE_HSE; }); },
     HAL_ERROR},
    {"msi_off_while_running", nothing,
     [] { return osc_with([](auto& o) { o.MSIState = RCC_MSI_OFF; }); }, HAL_ERROR},
    {"pll_n_out_of_range", nothing, [] { return osc_with([](auto& o) { o.PLL.PLLN = 87; }); },
     HAL_ERROR},
    {"pll_from_stopped_oscillator", nothing,
     [] { return osc_with([](auto& o) { o.PLL.PLLSource = RCC_PLLSOURCE_HSE; }); }, HAL_TIMEOUT},
    {"pll_never_locks", [] { sim::faults().pll_never_locks = true; },
     [] { return osc_with([](auto&) {}); }, HAL_TIMEOUT},
    {"pll_stopped_while_running", run_from_pll,
     [] { return osc_with([](auto& o) { o.PLL.PLLState = RCC_PLL_OFF; }); }, HAL_ERROR},
    {"pll_changed_while_running", run_from_pll,
     [] { return osc_with([](auto& o) { o.PLL.PLLN = 36; }); }, HAL_ERROR},
    {"clk_null", nothing, [] { return HAL_RCC_ClockConfig(nullptr, FLASH_LATENCY_4); }, HAL_ERROR},
    {"switch_to_unlocked_pll", nothing, [] { return bus_clocks_with([](auto&) {}); }, HAL_ERROR},
    {"latency_above_4", lock_pll, [] { return bus_clocks_with([](auto&) {}, 5U); }, HAL_ERROR},
    {"ahb_divider_unknown", lock_pll,
     [] { return bus_clocks_with([](auto& c) { c.AHBCLKDivider = 16U; }); }, HAL_ERROR},
    {"periph_null", nothing, [] { return HAL_RCCEx_PeriphCLKConfig(nullptr); }, HAL_ERROR},
};

class ClockFaults : public ClockTreeTest, public ::testing::WithParamInterface<ClockFault> {};

// Catches a failing clock call that reports success, reports the wrong status, or leaves the
// system clock anywhere but where it was.
TEST_P(ClockFaults, FailsWithItsStatusAndKeepsTheSystemClock) {
    ASSERT_EQ(HAL_Init(), HAL_OK);
    GetParam().arrange();
    const uint32_t sysclk = HAL_RCC_GetSysClockFreq();
    EXPECT_EQ(GetParam().call(), GetParam().status);
    EXPECT_EQ(HAL_RCC_GetSysClockFreq(), sysclk);
}

INSTANTIATE_TEST_SUITE_P(Faults, ClockFaults, ::testing::ValuesIn(CLOCK_FAULTS),
                         support::RowName());

// Catches a PLL outside its ranges that fails to lock (the chip runs on beyond its
// ratings), or one that is not named.
TEST_F(ClockTreeTest, PllOutsideItsRangesLocksAndIsNamed) {
    ASSERT_EQ(HAL_Init(), HAL_OK);
    EXPECT_EQ(osc_with([](auto& o) { o.PLL.PLLN = 15; }), HAL_OK);
    EXPECT_TRUE(sim::clock_tree().pll.ready);
    EXPECT_EQ(sim::warnings(), std::vector<std::string>{"main PLL VCO 60 MHz outside 64..344 MHz"});
}

// Catches a lock wait that is not bounded by the tick, or that gives up before its bound.
TEST_F(ClockTreeTest, PllThatNeverLocksTimesOutAfterTheBoundedWait) {
    ASSERT_EQ(HAL_Init(), HAL_OK);
    sim::faults().pll_never_locks = true;
    RCC_OscInitTypeDef osc = board_oscillators();
    EXPECT_EQ(HAL_RCC_OscConfig(&osc), HAL_TIMEOUT);
    EXPECT_GT(sim::now(), 2 * MS);
    EXPECT_LE(sim::now(), 3 * MS);
    EXPECT_FALSE(sim::clock_tree().pll.ready);
    RCC_ClkInitTypeDef clk = board_bus_clocks();
    EXPECT_EQ(HAL_RCC_ClockConfig(&clk, FLASH_LATENCY_4), HAL_ERROR);
    EXPECT_EQ(sim::clock_tree().sysclk_source, RCC_SYSCLKSOURCE_MSI);
}

TEST_F(ClockTreeTest, VoltageRangesOneAndTwoAreAccepted) {
    EXPECT_EQ(HAL_PWREx_ControlVoltageScaling(PWR_REGULATOR_VOLTAGE_SCALE2), HAL_OK);
    EXPECT_EQ(sim::clock_tree().voltage_scaling, PWR_REGULATOR_VOLTAGE_SCALE2);
    EXPECT_EQ(HAL_PWREx_ControlVoltageScaling(PWR_REGULATOR_VOLTAGE_SCALE1), HAL_OK);
    EXPECT_EQ(sim::clock_tree().voltage_scaling, PWR_REGULATOR_VOLTAGE_SCALE1);
}

RCC_PeriphCLKInitTypeDef usb_from_pllsai1() {
    RCC_PeriphCLKInitTypeDef clk{};
    clk.PeriphClockSelection = RCC_PERIPHCLK_USB;
    clk.UsbClockSelection = RCC_USBCLKSOURCE_PLLSAI1;
    clk.PLLSAI1 = {RCC_PLLSOURCE_MSI,  1, 24, RCC_PLLP_DIV7, RCC_PLLQ_DIV2, RCC_PLLR_DIV2,
                   RCC_PLLSAI1_48M2CLK};
    return clk;
}

// Catches a USB clock that is not 48 MHz from PLLSAI1's Q output.
TEST_F(ClockTreeTest, Pllsai1GivesTheUsbIts48Mhz) {
    start_at_80mhz();
    RCC_PeriphCLKInitTypeDef clk = usb_from_pllsai1();
    ASSERT_EQ(HAL_RCCEx_PeriphCLKConfig(&clk), HAL_OK);
    EXPECT_TRUE(sim::clock_tree().pllsai1.ready);
    EXPECT_EQ(sim::clock_tree().pllsai1.n, 24U);
    EXPECT_EQ(sim::clock_tree().usb_clock_selection, RCC_USBCLKSOURCE_PLLSAI1);
    EXPECT_EQ(sim::usb_kernel_hz(), 48'000'000U);
}

struct Pllsai1Fault {
    const char* name;
    uint32_t source;
    uint32_t m;
    bool never_locks;
    HAL_StatusTypeDef status;
};

class Pllsai1Faults : public ClockTreeTest, public ::testing::WithParamInterface<Pllsai1Fault> {};

// Catches a PLLSAI1 accepted with an input stage other than the main PLL's, or a lock failure
// that is not reported.
TEST_P(Pllsai1Faults, FailsAndLeavesNoUsbClock) {
    start_at_80mhz();
    sim::faults().pllsai1_never_locks = GetParam().never_locks;
    RCC_PeriphCLKInitTypeDef clk = usb_from_pllsai1();
    clk.PLLSAI1.PLLSAI1Source = GetParam().source;
    clk.PLLSAI1.PLLSAI1M = GetParam().m;
    EXPECT_EQ(HAL_RCCEx_PeriphCLKConfig(&clk), GetParam().status);
    EXPECT_EQ(sim::usb_kernel_hz(), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Pllsai1Faults,
    ::testing::Values(Pllsai1Fault{"other_source", RCC_PLLSOURCE_HSI, 1, false, HAL_ERROR},
                      Pllsai1Fault{"other_m", RCC_PLLSOURCE_MSI, 2, false, HAL_ERROR},
                      Pllsai1Fault{"never_locks", RCC_PLLSOURCE_MSI, 1, true, HAL_TIMEOUT}),
    support::RowName());

// Catches enable bits that overwrite each other or land in the wrong register.
TEST_F(ClockTreeTest, EnableBitsAccumulatePerRegister) {
    __HAL_RCC_GPIOH_CLK_ENABLE();
    __HAL_RCC_GPIOA_CLK_ENABLE();
    __HAL_RCC_USART2_CLK_ENABLE();
    __HAL_RCC_I2C1_CLK_ENABLE();
    EXPECT_EQ(sim::clock_tree().ahb2enr, RCC_AHB2ENR_GPIOAEN | RCC_AHB2ENR_GPIOHEN);
    EXPECT_EQ(sim::clock_tree().apb1enr1, RCC_APB1ENR1_USART2EN | RCC_APB1ENR1_I2C1EN);
    EXPECT_EQ(sim::clock_tree().apb2enr, 0U);
}

} // namespace
} // namespace sim_test
