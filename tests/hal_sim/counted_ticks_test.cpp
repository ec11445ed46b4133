// Ticks counted in bulk (sim::set_tick_only_counts) against the same waits with the handler run
// at every tick: the time reached, uwTick, the next tick and what the sinks saw must not differ.
#include "sim_fixture.h"
#include "support/recorder.h"
#include "support/row_name.h"

#include <string>

namespace sim_test {
namespace {

using sim_test::PrintTo; // found by the tables' printing

struct WaitCase {
    const char* name;
    void (*wait)();
};

// Where a wait left the board, and how it ended.
struct Outcome {
    std::string ended;
    sim::Nanoseconds now;
    uint32_t tick;
    sim::Nanoseconds next_tick;
    bool pending;
    std::vector<sim::Nanoseconds> ends;
    std::vector<support::Recording::Halt> halts;
};

Outcome run_wait(void (*wait)(), bool only_counts) {
    sim::reset();
    sim::set_tick_only_counts(only_counts);
    support::Recorder recorder;
    sim::add_sink(recorder);
    std::string ended = "returned";
    try {
        wait();
    } catch (const sim::Halted& halted) {
        ended = "halted in " + std::string(halted.function());
    } catch (const sim::RunEnded& end) {
        ended = "run ended at " + std::to_string(end.time());
    }
    Outcome outcome{
        ended,         sim::now(),    uwTick, sim::systick().next_tick, sim::systick().pending,
        recorder.ends, recorder.halts};
    sim::reset();
    return outcome;
}

class CountedTicks : public SimTest, public ::testing::WithParamInterface<WaitCase> {};

// Catches a bulk count that stops a tick early or late (an off-by-one in the ticks a wait needs,
// a wrap of uwTick, a tick rate other than 1 kHz), runs past the run's end, or skips the pending
// tick of a masked stretch.
TEST_P(CountedTicks, LeaveTheBoardAsTheHandlerRunAtEveryTickDoes) {
    const Outcome ticked = run_wait(GetParam().wait, false);
    const Outcome counted = run_wait(GetParam().wait, true);
    EXPECT_EQ(counted.ended, ticked.ended);
    EXPECT_EQ(counted.now, ticked.now);
    EXPECT_EQ(counted.tick, ticked.tick);
    EXPECT_EQ(counted.next_tick, ticked.next_tick);
    EXPECT_EQ(counted.pending, ticked.pending);
    EXPECT_EQ(counted.ends, ticked.ends);
    EXPECT_EQ(counted.halts, ticked.halts);
}

INSTANTIATE_TEST_SUITE_P(Waits, CountedTicks,
                         ::testing::Values(WaitCase{"delay_between_ticks",
                                                    [] {
                                                        ASSERT_EQ(HAL_Init(), HAL_OK);
                                                        sim::advance_by(300 * US);
                                                        HAL_Delay(10);
                                                    }},
                                           WaitCase{"delay_at_80mhz",
                                                    [] {
                                                        start_at_80mhz();
                                                        HAL_Delay(25);
                                                        HAL_Delay(0);
                                                    }},
                                           WaitCase{"delay_across_the_wrap",
                                                    [] {
                                                        ASSERT_EQ(HAL_Init(), HAL_OK);
                                                        uwTick = 0xFFFFFFFBU;
                                                        HAL_Delay(10);
                                                    }},
                                           WaitCase{"ten_hz_tick_across_the_wrap",
                                                    [] {
                                                        uwTickFreq = HAL_TICK_FREQ_10HZ;
                                                        ASSERT_EQ(HAL_Init(), HAL_OK);
                                                        uwTick = 0xFFFFFF00U;
                                                        HAL_Delay(1'000);
                                                    }},
                                           WaitCase{"max_delay_to_the_run_end",
                                                    [] {
                                                        uwTickFreq = HAL_TICK_FREQ_100HZ;
                                                        ASSERT_EQ(HAL_Init(), HAL_OK);
                                                        uwTick = 0xFFFFFF00U;
                                                        sim::set_run_end(60'000 * MS + 3);
                                                        HAL_Delay(HAL_MAX_DELAY);
                                                    }},
                                           WaitCase{"run_ends_within_a_delay",
                                                    [] {
                                                        ASSERT_EQ(HAL_Init(), HAL_OK);
                                                        sim::set_run_end(2'500 * US);
                                                        HAL_Delay(10);
                                                    }},
                                           WaitCase{"run_ends_on_a_tick",
                                                    [] {
                                                        ASSERT_EQ(HAL_Init(), HAL_OK);
                                                        sim::set_run_end(7 * MS);
                                                        HAL_Delay(10);
                                                    }},
                                           WaitCase{"long_advance",
                                                    [] {
                                                        ASSERT_EQ(HAL_Init(), HAL_OK);
                                                        sim::advance_by(5'000 * MS + 7);
                                                    }},
                                           WaitCase{"masked_stretch_then_delay",
                                                    [] {
                                                        ASSERT_EQ(HAL_Init(), HAL_OK);
                                                        __disable_irq();
                                                        sim::advance_by(5 * MS);
                                                        __enable_irq();
                                                        HAL_Delay(3);
                                                    }},
                                           WaitCase{"lock_time_out",
                                                    [] {
                                                        ASSERT_EQ(HAL_Init(), HAL_OK);
                                                        sim::faults().pll_never_locks = true;
                                                        RCC_OscInitTypeDef osc =
                                                            board_oscillators();
                                                        EXPECT_EQ(HAL_RCC_OscConfig(&osc),
                                                                  HAL_TIMEOUT);
                                                    }},
                                           WaitCase{"spin_with_the_tick_masked",
                                                    [] {
                                                        ASSERT_EQ(HAL_Init(), HAL_OK);
                                                        HAL_Delay(2);
                                                        __disable_irq();
                                                        HAL_Delay(2);
                                                    }}),
                         support::RowName());

} // namespace
} // namespace sim_test
