// A fault schedule on both tools: the sensor lost in the middle of a turn and back, then reset to
// its power-on registers, and what the summary says the firmware sent after each (the same on
// both: the command held through the loss, changed with the next turn, held again after the
// reset, which leaves the part asleep and reading zeros); and a schedule with a bad row refused
// with its line before the run.
#include "support/row_name.h"
#include "support/tool_run.h"
#include "tools.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace cli_test {
namespace {

class FaultSchedule : public testing::TestWithParam<Tool> {};

TEST_P(FaultSchedule, SaysWhatTheFirmwareSentAfterEachFault) {
    const Scratch scratch;
    std::ofstream(scratch.file("faults.csv"))
        << "t_s,fault,value\n6.5,sensor_lost,\n9,sensor_back,\n12,sensor_reset,\n";
    const auto result = support::run_tool(GetParam().command + " --duration 16 --faults " +
                                              scratch.file("faults.csv").string(),
                                          scratch.dir());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(
                  "\nsensor lost at 6.500 s: the command stayed MOV_FB_PLUS for the 2.500 s until "
                  "the next fault\n"
                  "sensor back at 9.000 s: the command became MOV_LR_PLUS at 11.143 s\n"
                  "sensor reset at 12.000 s: the command stayed MOV_LR_PLUS for the remaining "
                  "4.000 s\n"),
              std::string::npos)
        << result.out;
}

// The shipped scenario carries its schedule as comment rows: each of its five faults has its line.
TEST_P(FaultSchedule, AScenarioCarriesItsOwn) {
    const Scratch scratch;
    const auto result = support::run_tool(GetParam().command + " " + std::string(SCENARIOS_DIR) +
                                              "/sensor_faults.csv",
                                          scratch.dir());
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string reset_line =
        "\nsensor reset at 11.500 s: the command stayed MOV_LR_PLUS for the remaining 8.801 s\n";
    for (const std::string& line :
         {std::string("\nsensor lost at 6.500 s: "), std::string("\nsensor back at 7.500 s: "),
          std::string("\nNACK burst of 3 at 8.500 s: "),
          std::string("\ncorrupted byte (bits 0x80) at 10.100 s: "), reset_line}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
    }
}

TEST_P(FaultSchedule, ABadRowIsRefusedWithItsLine) {
    const Scratch scratch;
    std::ofstream(scratch.file("faults.csv")) << "t_s,fault,value\n6.5,sensor_lsot,\n";
    const auto result = support::run_tool(GetParam().command + " --duration 1 --faults " +
                                              scratch.file("faults.csv").string(),
                                          scratch.dir());
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("faults.csv: line 2: no such fault (sensor_lost, sensor_back, "
                              "nack_burst, corrupt_byte, sensor_reset) ('6.5,sensor_lsot,')"),
              std::string::npos)
        << result.err;
}

INSTANTIATE_TEST_SUITE_P(Tools, FaultSchedule, testing::ValuesIn(tools()), support::RowName());

} // namespace
} // namespace cli_test
