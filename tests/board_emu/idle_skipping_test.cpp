// Skipping the rounds of the image's waiting loops, and doing its delays many ticks at once, must
// not move any event: bring-up, the sensor set-up and the calibration samples over I2C come out
// the same to the nanosecond, with the same memory at the end, and the skipping does most of the
// work.
#include "devices/motion_scenario.h"
#include "devices/mpu6050.h"
#include "emu/board.h"
#include "support/recorder.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

constexpr trace::Nanoseconds RUN_LENGTH = 1'000'000'000;

TEST(ImageIdleSkipping, SameEventsWithAndWithoutSkipping) {
    support::Recorder runs[2];
    emu::RunResult results[2] = {};
    std::vector<uint8_t> sram[2]; // all of it: the stack holds the exception frames
    for (int skip = 0; skip < 2; ++skip) {
        emu::Board board{std::filesystem::path(FIRMWARE_ELF)};
        devices::Mpu6050 sensor{devices::MotionScenario{}};
        board.attach_sensor(sensor);
        board.add_sink(runs[skip]);
        board.chip().set_idle_skipping(skip == 1);
        results[skip] = board.run(RUN_LENGTH);
        sram[skip].resize(emu::SRAM_SIZE);
        board.chip().read_memory(emu::SRAM_BASE, sram[skip].data(), sram[skip].size());
        EXPECT_EQ(board.chip().ticks_folded() > 0, skip == 1);
    }
    EXPECT_GT(runs[0].bus.size(), 100U);
    EXPECT_TRUE(sram[0] == sram[1]);
    EXPECT_EQ(runs[0].levels, runs[1].levels);
    EXPECT_EQ(runs[0].bytes, runs[1].bytes);
    EXPECT_EQ(runs[0].bus, runs[1].bus);
    EXPECT_EQ(runs[0].halts, runs[1].halts);
    EXPECT_EQ(results[0].cycles, results[1].cycles);
    EXPECT_EQ(results[0].skipped_cycles, 0U);
    EXPECT_GT(results[1].skipped_cycles * 10, results[1].cycles * 9);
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
    for (int skip = 0; skip < 2; ++skip) {
        emu::Board board{std::filesystem::path(FIRMWARE_ELF)};
        devices::Mpu6050 sensor{devices::MotionScenario{}};
        board.attach_sensor(sensor);
        board.chip().set_faults(GetParam().faults);
        board.chip().set_idle_skipping(skip == 1);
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
