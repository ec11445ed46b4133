// IT blocks on the emulated core: the engine honours no stop inside one, so the core has it stop
// precisely where it must. An exception taken every few cycles lands inside blocks and changes
// nothing the code computes; a breakpoint on an instruction of a block stops there; a step inside
// a block goes one instruction on.
#include "emu/chip.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::filesystem::path it_blocks() {
    return std::string(PROGRAMS_DIR) + "/it_blocks.elf";
}

class ItBlocks : public testing::TestWithParam<emu::Shortcuts> {};

TEST_P(ItBlocks, TakeExceptionsInsideAndComputeTheSame) {
    emu::Chip chip{it_blocks()};
    chip.set_shortcuts(GetParam());
    ASSERT_EQ(chip.run_until(1'000'000'000).halt->function, "finish");
    EXPECT_EQ(chip.global<uint32_t>("ticking_sum"), chip.global<uint32_t>("quiet_sum"));
    EXPECT_GT(chip.global<uint32_t>("ticks"), 1000U);
    EXPECT_GT(chip.global<uint32_t>("ticks_in_block"), 100U);
}

TEST_P(ItBlocks, StopAtABreakpointAndStepInside) {
    emu::Chip chip{it_blocks()};
    chip.set_shortcuts(GetParam());
    const uint32_t held = chip.image().symbols().at("it_held").address();
    chip.add_breakpoint(held);
    ASSERT_EQ(chip.debug_run(1'000'000'000).kind, emu::DebugStop::Kind::Breakpoint);
    EXPECT_EQ(chip.core_register(UC_ARM_REG_PC), held);
    chip.remove_breakpoint(held);
    (void)chip.debug_step(1'000'000'000);
    EXPECT_EQ(chip.core_register(UC_ARM_REG_PC), held + 2U); // the ADDNE ran, the LSREQ is next
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, ItBlocks,
                         testing::Values(emu::Shortcuts{}, emu::Shortcuts::none()),
                         [](const testing::TestParamInfo<emu::Shortcuts>& shortcuts) {
                             return shortcuts.index == 0 ? "All" : "None";
                         });

} // namespace
