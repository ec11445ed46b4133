// The tick, HAL_Delay and the end of a run, in virtual time.
#include "sim_fixture.h"
#include "support/recorder.h"
#include "support/row_name.h"

namespace sim_test {
namespace {

using sim_test::PrintTo; // found by the tables' printing

class TickTest : public SimTest {};

struct DelayCase {
    const char* name;
    uint32_t delay_ms;
    uint32_t tick_at_start;
    sim::Nanoseconds phase; // where between two ticks the delay starts
};

class DelayBounds : public TickTest, public ::testing::WithParamInterface<DelayCase> {};

// Catches a delay that ends on the n-th tick (too short by up to a period), waits a tick too
// many, or stops or hangs where uwTick wraps.
TEST_P(DelayBounds, LastsMoreThanNAndAtMostNPlusOneMs) {
    ASSERT_EQ(HAL_Init(), HAL_OK);
    uwTick = GetParam().tick_at_start;
    sim::advance_by(GetParam().phase);
    const sim::Nanoseconds start = sim::now();
    HAL_Delay(GetParam().delay_ms);
    const sim::Nanoseconds elapsed = sim::now() - start;
    EXPECT_GT(elapsed, GetParam().delay_ms * MS);
    EXPECT_LE(elapsed, (GetParam().delay_ms + 1) * MS);
}

INSTANTIATE_TEST_SUITE_P(
    Delays, DelayBounds,
    ::testing::Values(DelayCase{"zero_on_tick", 0, 0, 0}, DelayCase{"zero_late", 0, 0, 999 * US},
                      DelayCase{"one", 1, 0, 500 * US}, DelayCase{"mapping", 10, 0, 1 * US},
                      DelayCase{"link", 25, 7, 999 * US}, DelayCase{"calib", 100, 0, 0},
                      DelayCase{"across_wrap", 10, 0xFFFFFFFBU, 300 * US},
                      DelayCase{"ends_at_wrap", 4, 0xFFFFFFFBU, 0},
                      DelayCase{"starts_at_max", 3, 0xFFFFFFFFU, 700 * US}),
    support::RowName());

// Catches HAL_MAX_DELAY being treated as a finite wait (it would end once uwTick wraps or
// after 0xFFFFFFFF + 1 ms).
TEST_F(TickTest, MaxDelayRunsUntilTheRunEnds) {
    ASSERT_EQ(HAL_Init(), HAL_OK);
    uwTick = 0xFFFFFF00U;
    sim::set_run_end(60'000 * MS);
    EXPECT_THROW(HAL_Delay(HAL_MAX_DELAY), sim::RunEnded);
    EXPECT_EQ(sim::now(), 60'000 * MS);
}

// Catches a tick derived from the wrong clock or left at the old rate after a clock change.
TEST_F(TickTest, TickStaysOneMillisecondAcrossTheClockChange) {
    ASSERT_EQ(HAL_Init(), HAL_OK);
    EXPECT_EQ(sim::systick().reload, 3'999U);
    EXPECT_EQ(sim::systick().period, 1'000'000'000U);
    sim::Nanoseconds start = sim::now();
    HAL_Delay(10);
    const sim::Nanoseconds at_4mhz = sim::now() - start;

    start_at_80mhz();
    EXPECT_EQ(sim::systick().reload, 79'999U);
    EXPECT_EQ(sim::systick().period, 1'000'000'000U);
    start = sim::now();
    HAL_Delay(10);
    EXPECT_EQ(sim::now() - start, at_4mhz);
}

// Catches a tick that keeps the old SysTick phase after it is programmed again: the first tick
// comes one period after programming.
TEST_F(TickTest, FirstTickComesOnePeriodAfterProgramming) {
    ASSERT_EQ(HAL_Init(), HAL_OK);
    sim::advance_by(400 * US);
    ASSERT_EQ(HAL_InitTick(TICK_INT_PRIORITY), HAL_OK);
    EXPECT_EQ(sim::systick().next_tick, 1'400 * US);
    sim::advance_by(999 * US);
    EXPECT_EQ(uwTick, 0U);
    sim::advance_by(1 * US);
    EXPECT_EQ(uwTick, 1U);
}

struct InitTickCase {
    const char* name;
    uint32_t core_clock;
    HAL_TickFreqTypeDef freq;
    uint32_t priority;
    HAL_StatusTypeDef status;
};

class InitTick : public TickTest, public ::testing::WithParamInterface<InitTickCase> {};

// Catches a reload that is truncated into 24 bits, a zero clock that underflows the reload, and
// an invalid priority that is recorded.
TEST_P(InitTick, AcceptsOnlyAReloadOf24BitsAndAValidPriority) {
    SystemCoreClock = GetParam().core_clock;
    uwTickFreq = GetParam().freq;
    EXPECT_EQ(HAL_InitTick(GetParam().priority), GetParam().status);
    EXPECT_EQ(sim::systick().running, GetParam().status == HAL_OK);
    EXPECT_EQ(uwTickPrio, GetParam().status == HAL_OK ? GetParam().priority : 16U);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InitTick,
    ::testing::Values(InitTickCase{"reset_clock", 4'000'000U, HAL_TICK_FREQ_1KHZ, 15, HAL_OK},
                      InitTickCase{"priority_0", 4'000'000U, HAL_TICK_FREQ_1KHZ, 0, HAL_OK},
                      InitTickCase{"priority_16", 4'000'000U, HAL_TICK_FREQ_1KHZ, 16, HAL_ERROR},
                      InitTickCase{"largest_reload", 167'772'160U, HAL_TICK_FREQ_10HZ, 15, HAL_OK},
                      InitTickCase{"reload_too_big", 167'772'170U, HAL_TICK_FREQ_10HZ, 15,
                                   HAL_ERROR},
                      InitTickCase{"clock_below_tick", 999U, HAL_TICK_FREQ_1KHZ, 15, HAL_ERROR},
                      InitTickCase{"no_tick_period", 4'000'000U,
                                   static_cast<HAL_TickFreqTypeDef>(0), 15, HAL_ERROR}),
    support::RowName());

// Catches HAL_Init that skips the priority scheme, leaves the tick at another priority or calls
// HAL_MspInit (which turns on SYSCFG and PWR) after the tick failed.
TEST_F(TickTest, HalInitSetsGroupingTickAndCallsMspInit) {
    EXPECT_EQ(HAL_Init(), HAL_OK);
    EXPECT_EQ(sim::nvic().priority_grouping, NVIC_PRIORITYGROUP_4);
    EXPECT_EQ(sim::nvic().irqs.at(SysTick_IRQn).preempt_priority, 15U);
    EXPECT_EQ(uwTickPrio, 15U);
    EXPECT_NE(sim::clock_tree().apb2enr & RCC_APB2ENR_SYSCFGEN, 0U);
    EXPECT_NE(sim::clock_tree().apb1enr1 & RCC_APB1ENR1_PWREN, 0U);
}

TEST_F(TickTest, HalInitSkipsMspInitWhenTheTickFails) {
    SystemCoreClock = 0;
    EXPECT_EQ(HAL_Init(), HAL_ERROR);
    EXPECT_FALSE(sim::systick().running);
    EXPECT_EQ(sim::clock_tree().apb2enr, 0U);
    EXPECT_EQ(sim::clock_tree().apb1enr1, 0U);
}

// Catches ticks lost or multiplied while interrupts are masked: one stays pending and is taken
// when they are unmasked.
TEST_F(TickTest, MaskedTicksCollapseIntoOnePendingTick) {
    ASSERT_EQ(HAL_Init(), HAL_OK);
    __disable_irq();
    sim::advance_by(5 * MS);
    EXPECT_EQ(uwTick, 0U);
    EXPECT_TRUE(sim::systick().pending);
    __enable_irq();
    EXPECT_EQ(uwTick, 1U);
    EXPECT_FALSE(sim::systick().pending);
}

// Catches a run that overshoots its end or ends without telling the sinks.
TEST_F(TickTest, RunEndsExactlyAtItsEndAndTellsTheSinks) {
    support::Recorder recorder;
    sim::add_sink(recorder);
    ASSERT_EQ(HAL_Init(), HAL_OK);
    sim::set_run_end(2'500 * US);
    try {
        HAL_Delay(10);
        FAIL() << "the run went on past its end";
    } catch (const sim::RunEnded& end) {
        EXPECT_EQ(end.time(), 2'500 * US);
    }
    EXPECT_EQ(sim::now(), 2'500 * US);
    EXPECT_EQ(uwTick, 2U);
    EXPECT_EQ(recorder.ends, std::vector<sim::Nanoseconds>{2'500 * US});
}

} // namespace
} // namespace sim_test
