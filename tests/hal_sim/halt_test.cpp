// Spins: a halt where nothing can interrupt the spin, the passing of time where the tick can.
#include "sim_fixture.h"
#include "stm32l4xx_it.h"
#include "support/recorder.h"
#include "support/row_name.h"

namespace sim_test {
namespace {

using sim_test::PrintTo; // found by the tables' printing

class HaltTest : public SimTest {};

// The firmware's fatal stop pattern: interrupts masked, then an endless spin.
void masked_stop() {
    __disable_irq();
    for (;;) {
        __NOP();
    }
}

void endless_spin() {
    for (;;) {
        __NOP();
    }
}

// Catches a masked spin that the sim lets run on in time (the run would only end at the run
// end, and the halt would go unreported).
TEST_F(HaltTest, MaskedSpinHaltsInItsFunction) {
    support::Recorder recorder;
    sim::add_sink(recorder);
    ASSERT_EQ(HAL_Init(), HAL_OK);
    sim::advance_by(3 * MS + 100 * US);
    try {
        masked_stop();
    } catch (const sim::Halted& halted) {
        EXPECT_EQ(halted.function(), "masked_stop");
        EXPECT_EQ(halted.time(), 3 * MS + 100 * US);
    }
    ASSERT_EQ(recorder.halts.size(), 1U);
    EXPECT_EQ(recorder.halts[0].time, 3 * MS + 100 * US);
    EXPECT_EQ(recorder.halts[0].function, "masked_stop");
    EXPECT_EQ(recorder.ends, std::vector<sim::Nanoseconds>{3 * MS + 100 * US}) << "no end after it";
    EXPECT_EQ(uwTick, 3U);
}

struct HandlerCase {
    const char* name;
    void (*handler)();
};

class FaultHandlers : public HaltTest, public ::testing::WithParamInterface<HandlerCase> {};

// Catches a spin inside an exception handler being preempted by the tick, which has the lowest
// priority and cannot interrupt it.
TEST_P(FaultHandlers, SpinInsideAHandlerHalts) {
    ASSERT_EQ(HAL_Init(), HAL_OK);
    try {
        sim::take_exception(GetParam().handler);
        FAIL() << "the handler returned";
    } catch (const sim::Halted& halted) {
        EXPECT_EQ(halted.function(), GetParam().name);
    }
}

INSTANTIATE_TEST_SUITE_P(Handlers, FaultHandlers,
                         ::testing::Values(HandlerCase{"NMI_Handler", NMI_Handler},
                                           HandlerCase{"HardFault_Handler", HardFault_Handler},
                                           HandlerCase{"MemManage_Handler", MemManage_Handler},
                                           HandlerCase{"BusFault_Handler", BusFault_Handler},
                                           HandlerCase{"UsageFault_Handler", UsageFault_Handler}),
                         support::RowName());

// Catches a spin before the tick runs being mistaken for a wait that time would end.
TEST_F(HaltTest, SpinWithoutATickHalts) {
    EXPECT_THROW(endless_spin(), sim::Halted);
    EXPECT_EQ(sim::now(), 0);
}

// Catches an unmasked spin being reported as a halt: the tick goes on, and the run ends.
TEST_F(HaltTest, UnmaskedSpinPassesTimeUntilTheRunEnds) {
    ASSERT_EQ(HAL_Init(), HAL_OK);
    sim::set_run_end(50 * MS);
    EXPECT_THROW(endless_spin(), sim::RunEnded);
    EXPECT_EQ(uwTick, 49U); // the tick due at the end itself is not taken
}

// Catches the pending tick being dropped when a handler returns.
TEST_F(HaltTest, TickDueDuringAHandlerIsTakenAfterIt) {
    ASSERT_EQ(HAL_Init(), HAL_OK);
    sim::take_exception([] { sim::advance_by(2 * MS); });
    EXPECT_EQ(uwTick, 1U);
    EXPECT_FALSE(sim::in_handler());
}

} // namespace
} // namespace sim_test
