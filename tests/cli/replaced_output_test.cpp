// A run's outputs written where earlier ones lie: each output holds the new run whole, the
// earlier file's other names keep what they held, and nothing is left beside the outputs.
#include "support/row_name.h"
#include "support/tool_run.h"
#include "tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>

namespace cli_test {
namespace {

namespace fs = std::filesystem;

const std::string EARLIER = "an earlier result\n";

struct Earlier {
    const char* name;
    // Puts an earlier result at `output`; returns another name that holds it, if there is one.
    std::function<fs::path(const fs::path& output)> make;
};

const Earlier EARLIER_FILES[] = {
    {"PlainFile",
     [](const fs::path& output) {
         std::ofstream(output) << EARLIER;
         return fs::path();
     }},
    {"FileWithASecondName",
     [](const fs::path& output) {
         std::ofstream(output) << EARLIER;
         fs::path second = output.parent_path() / ("second_" + output.filename().string());
         fs::create_hard_link(output, second);
         return second;
     }},
};

class ReplacedOutputs : public testing::TestWithParam<std::tuple<Tool, Earlier>> {};

TEST_P(ReplacedOutputs, HoldTheNewRunWholeAndLeaveNothingBeside) {
    const auto& [tool, earlier] = GetParam();
    const Scratch scratch;
    const std::string run = tool.command + " --duration 0.3";
    const auto outputs = [&](const std::string& log, const std::string& vcd) {
        return " --log " + scratch.file(log).string() + " --vcd " + scratch.file(vcd).string();
    };
    ASSERT_EQ(support::run_tool(run + outputs("fresh.csv", "fresh.vcd"), scratch.dir()).status, 0);
    const fs::path log_other = earlier.make(scratch.file("log.csv"));
    const fs::path vcd_other = earlier.make(scratch.file("trace.vcd"));
    ASSERT_EQ(support::run_tool(run + outputs("log.csv", "trace.vcd"), scratch.dir()).status, 0);

    EXPECT_EQ(support::read_text(scratch.file("log.csv")),
              support::read_text(scratch.file("fresh.csv")));
    EXPECT_EQ(support::read_text(scratch.file("trace.vcd")),
              support::read_text(scratch.file("fresh.vcd")));
    for (const fs::path& other : {log_other, vcd_other}) {
        if (!other.empty()) {
            EXPECT_EQ(support::read_text(other), EARLIER) << other;
        }
    }
    for (const auto& entry : fs::directory_iterator(scratch.dir())) {
        EXPECT_NE(entry.path().filename().string().front(), '.')
            << "a file was left beside the outputs: " << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplacedOutputs,
                         testing::Combine(testing::ValuesIn(tools()),
                                          testing::ValuesIn(EARLIER_FILES)),
                         support::RowName());

} // namespace
} // namespace cli_test
