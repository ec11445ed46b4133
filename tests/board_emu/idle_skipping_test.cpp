// Skipping the rounds of the image's waiting loops, and doing its delays many ticks at once, must
// not move any event: bring-up, the sensor set-up and the calibration samples over I2C come out
// the same to the nanosecond, with the same memory at the end, and the skipping does most of the
// work.
#include "devices/motion_scenario.h"
#include "devices/mpu6050.h"
#include "emu/board.h"
#include "support/recorder.h"
#include "support/row_name.h"
#include "support/shortcut_sets.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

constexpr trace::Nanoseconds RUN_LENGTH = 1'000'000'000;

// What a run of the image came to.
struct ImageRun {
    support::Recording events;
    emu::RunResult result;
    std::vector<uint8_t> sram; // all of it: the stack holds the exception frames
    uint64_t ticks_folded = 0;
    uint64_t interpreted = 0;
    std::optional<emu::ExecutionCounts> counts; // when counted
};

ImageRun run_image(const emu::Shortcuts& shortcuts, bool count = false) {
    ImageRun run;
    emu::Board board{std::filesystem::path(FIRMWARE_ELF)};
    if (count) {
        (void)board.chip().count_execution(true);
    }
    devices::Mpu6050 sensor{devices::MotionScenario{}};
    board.attach_sensor(sensor);
    support::Recorder recorder;
    board.add_sink(recorder);
    board.chip().set_shortcuts(shortcuts);
    run.result = board.run(RUN_LENGTH);
    run.events = recorder;
    run.sram.resize(emu::SRAM_SIZE);
    board.chip().read_memory(emu::SRAM_BASE, run.sram.data(), run.sram.size());
    run.ticks_folded = board.chip().ticks_folded();
    run.interpreted = board.chip().interpreted();
    if (count) {
        run.counts = *board.chip().execution_counts();
    }
    return run;
}

// Each shortcut on its own and all together, against none: the same events and memory, and a
// shortcut switched off is not used at all.
TEST(ImageIdleSkipping, SameEventsWithAndWithoutSkipping) {
    const ImageRun plain = run_image(emu::Shortcuts::none());
    EXPECT_GT(plain.events.bus.size(), 100U);
    EXPECT_EQ(plain.result.skipped_cycles, 0U);
    EXPECT_EQ(plain.ticks_folded + plain.interpreted, 0U);
    for (const support::ShortcutSet& set : support::SHORTCUT_SETS) {
        SCOPED_TRACE(set.name);
        const ImageRun run = run_image(set.shortcuts);
        EXPECT_TRUE(run.sram == plain.sram);
        EXPECT_EQ(run.events.levels, plain.events.levels);
        EXPECT_EQ(run.events.bytes, plain.events.bytes);
        EXPECT_EQ(run.events.bus, plain.events.bus);
        EXPECT_EQ(run.events.halts, plain.events.halts);
        EXPECT_EQ(run.result.cycles, plain.result.cycles);
        EXPECT_EQ(run.ticks_folded > 0, set.shortcuts.tick_folding);
        if (!set.shortcuts.interpreter) {
            EXPECT_EQ(run.interpreted, 0U);
        } else if (set.shortcuts == emu::Shortcuts{}) {
            EXPECT_GT(run.interpreted, 0U);
        }
        if (set.shortcuts.idle_skipping && set.shortcuts.tick_folding) {
            EXPECT_GT(run.result.skipped_cycles * 10, run.result.cycles * 9);
        }
    }
}

uint64_t stack_cycles(const emu::ExecutionCounts& counts) {
    uint64_t cycles = 0;
    for (const emu::CallStacks::Sample& sample : counts.stacks()->samples()) {
        cycles += sample.cycles;
    }
    return cycles;
}

// What runs is counted alike with every shortcut as with none, and so are the cycles of each call
// stack: a skipped or folded wait counts its rounds and its ticks as run. The image runs only
// from flash and never sleeps, so the stacks' cycles add up to its cycles (an instruction whose IT
// condition fails takes its cycle, though it does not count as run); the tick handler ran once a
// millisecond from HAL_Init's tick on.
TEST(ImageExecutionCounts, AreTheSameWithEveryShortcutAndAddUpToTheCycles) {
    const ImageRun plain = run_image(emu::Shortcuts::none(), true);
    ASSERT_TRUE(plain.counts.has_value());
    EXPECT_EQ(stack_cycles(*plain.counts), plain.result.cycles);
    EXPECT_LE(plain.counts->total(), plain.result.cycles);
    const emu::Chip chip{std::filesystem::path(FIRMWARE_ELF)};
    const uint32_t tick_handler = chip.image().symbol("SysTick_Handler")->address();
    EXPECT_NEAR(static_cast<double>(plain.counts->runs(tick_handler)), 1000.0, 2.0);
    // Every shortcut at once here; each on its own is held to none on the shortcut programs.
    const ImageRun run = run_image(emu::Shortcuts{}, true);
    EXPECT_EQ(run.result.cycles, plain.result.cycles);
    EXPECT_TRUE(*run.counts == *plain.counts)
        << run.counts->total() << " against " << plain.counts->total();
    EXPECT_TRUE(run.counts->stacks()->samples() == plain.counts->stacks()->samples());
}

// A chip that never gets its clock leaves the image spinning in its error handler: the halt is
// found at the same nanosecond with and without skipping the waits before it.
struct HaltCase {
    const char* name;
    emu::ChipFaults faults;
};

class ImageHaltWithSkipping : public testing::TestWithParam<HaltCase> {};

TEST_P(ImageHaltWithSkipping, IsAtTheSameTimeAsWithout) {
    std::optional<emu::Halt> halts[2];
    for (const int skip : {0, 1}) {
        emu::Board board{std::filesystem::path(FIRMWARE_ELF)};
        devices::Mpu6050 sensor{devices::MotionScenario{}};
        board.attach_sensor(sensor);
        board.chip().set_faults(GetParam().faults);
        board.chip().set_shortcuts(skip == 1 ? emu::Shortcuts{} : emu::Shortcuts::none());
        halts[skip] = board.run(RUN_LENGTH).halt;
    }
    ASSERT_TRUE(halts[0].has_value());
    ASSERT_TRUE(halts[1].has_value());
    EXPECT_EQ(halts[0]->function, "Error_Handler");
    EXPECT_EQ(halts[0]->time, halts[1]->time);
    EXPECT_EQ(halts[0]->pc, halts[1]->pc);
}

INSTANTIATE_TEST_SUITE_P(Table, ImageHaltWithSkipping,
                         testing::Values(HaltCase{"PllNeverLocks", {.pll_never_locks = true}},
                                         HaltCase{"Pllsai1NeverLocks",
                                                  {.pllsai1_never_locks = true}}),
                         support::RowName());

} // namespace
