// How long a run lasts when --duration is not given: a scenario file's run goes on 5 s past its
// last row, so that the end of the motion is always seen; the built-in scenario runs 20 s.
#include "support/row_name.h"
#include "support/tool_run.h"
#include "tools.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <tuple>

namespace cli_test {
namespace {

struct Length {
    const char* name;
    const char* scenario; // nullptr: the built-in one
    const char* args;
    const char* end_line;
};

class RunLength : public testing::TestWithParam<std::tuple<Tool, Length>> {};

TEST_P(RunLength, EndsWhereTheMotionAndTheOptionsSay) {
    const auto& [tool, row] = GetParam();
    const Scratch scratch;
    std::string command = tool.command + " " + row.args;
    if (row.scenario != nullptr) {
        std::ofstream(scratch.file("motion.csv")) << row.scenario;
        command += " " + scratch.file("motion.csv").string();
    }
    const auto result = support::run_tool(command, scratch.dir());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(row.end_line), std::string::npos) << result.out;
}

constexpr const char* TURN_UNTIL_2_5_S = "t_s,gx_dps,gy_dps,gz_dps\n0,0,0,0\n2.5,0,40,0\n";

INSTANTIATE_TEST_SUITE_P(
    Tools, RunLength,
    testing::Combine(testing::ValuesIn(tools()),
                     testing::Values(Length{"FileRunsFiveSecondsPastItsLastRow", TURN_UNTIL_2_5_S,
                                            "", "    7.500000 s  end of run\n"},
                                     Length{"DurationOverridesTheFile", TURN_UNTIL_2_5_S,
                                            "--duration 1.25", "    1.250000 s  end of run\n"},
                                     Length{"BuiltInRunsTwentySeconds", nullptr, "",
                                            "   20.000000 s  end of run\n"})),
    support::RowName());

} // namespace
} // namespace cli_test
