// sim::reset() puts every model back to its reset state.
#include "sim_fixture.h"
#include "support/recorder.h"

namespace sim_test {
namespace {

class ResetTest : public SimTest {};

// Catches state that leaks from one run into the next through the reset.
TEST_F(ResetTest, ReturnsEveryModelToReset) {
    support::Recorder recorder;
    sim::add_sink(recorder);
    start_at_80mhz();
    sim::faults().pll_never_locks = true;
    sim::set_run_end(5 * MS);
    __disable_irq();
    uwTickFreq = HAL_TICK_FREQ_10HZ;
    SystemInit();

    sim::reset();
    EXPECT_EQ(sim::now(), 0);
    EXPECT_EQ(sim::run_end(), sim::NO_RUN_END);
    EXPECT_FALSE(sim::systick().running);
    EXPECT_FALSE(sim::irq_masked());
    EXPECT_FALSE(sim::faults().pll_never_locks);
    EXPECT_EQ(uwTick, 0U);
    EXPECT_EQ(uwTickPrio, 16U);
    EXPECT_EQ(uwTickFreq, HAL_TICK_FREQ_1KHZ);
    EXPECT_EQ(SystemCoreClock, 4'000'000U);
    EXPECT_EQ(HAL_RCC_GetSysClockFreq(), 4'000'000U);
    EXPECT_EQ(sim::clock_tree().flash_latency, 0U);
    EXPECT_FALSE(sim::clock_tree().pll.on);
    EXPECT_EQ(sim::clock_tree().apb1enr1, 0U);
    EXPECT_FALSE(sim::nvic().priority_grouping.has_value());
    EXPECT_EQ(SCB->CPACR, 0U);
    sim::advance_by(1 * MS);
    EXPECT_TRUE(recorder.ends.empty()); // no longer registered, and no run end
}

// SystemInit, the first code of the reset sequence, writes the simulated core's SCB.
TEST_F(ResetTest, SystemInitOpensTheFpuInTheSimulatedScb) {
    SystemInit();
    EXPECT_EQ(SCB->CPACR, SCB_CPACR_CP10_CP11_FULL);
}

} // namespace
} // namespace sim_test
