// The speed shortcuts as a user switches them: each switch is taken by the tool it belongs to,
// and a run with it gives the same event log, byte for byte, as the run without it.
#include "support/row_name.h"
#include "support/tool_run.h"
#include "tools.h"

#include <gtest/gtest.h>

#include <string>

namespace cli_test {
namespace {

struct Switch {
    const char* name;
    bool board_emu; // board-emu's, else motion-sim's
    const char* option;
};

class ShortcutSwitch : public testing::TestWithParam<Switch> {};

TEST_P(ShortcutSwitch, GivesTheSameEventLog) {
    const Switch& row = GetParam();
    const Tool& tool = tools().at(row.board_emu ? 1 : 0);
    const Scratch scratch;
    const std::string run = tool.command + " --duration 6 --log -";
    const auto with = support::run_tool(run + " " + row.option, scratch.dir());
    const auto without = support::run_tool(run, scratch.dir());
    ASSERT_EQ(with.status, 0) << with.err;
    ASSERT_EQ(without.status, 0) << without.err;
    EXPECT_NE(without.out.find(",tx,"), std::string::npos) << without.out;
    EXPECT_EQ(with.out, without.out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShortcutSwitch,
    testing::Values(Switch{"MotionSimNoTickFolding", false, "--no-tick-folding"},
                    Switch{"BoardEmuNoIdleSkipping", true, "--no-idle-skipping"},
                    Switch{"BoardEmuNoTickFolding", true, "--no-tick-folding"},
                    Switch{"BoardEmuNoInterpreter", true, "--no-interpreter"}),
    support::RowName());

} // namespace
} // namespace cli_test
