// The tools' help names each value by what it wants and shows none of the parser's own type
// names or defaults; the run script's help comes without a build.
#include "support/row_name.h"
#include "support/tool_run.h"
#include "tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace cli_test {
namespace {

class Help : public testing::TestWithParam<Tool> {};

TEST_P(Help, NamesEveryValueByWhatItWants) {
    const Scratch scratch;
    const auto result = support::run_tool(GetParam().command + " --help", scratch.dir());
    ASSERT_EQ(result.status, 0) << result.err;
    for (const char* named :
         {"[OPTIONS] ", " [SCENARIO]\n", "--duration SECONDS ", "--log FILE ", "--vcd FILE ",
          "--whoami BYTE ", "--sensor-profile FILE ", "--realtime [FACTOR] ",
          "--serial pty|tcp:PORT ", "--motion tcp:PORT ", "--serve [PORT] "}) {
        EXPECT_NE(result.out.find(named), std::string::npos) << named << " in\n" << result.out;
    }
    for (const char* parsers : {"TEXT", "UINT", "=0", "=1", "REQUIRED", "Excludes"}) {
        EXPECT_EQ(result.out.find(parsers), std::string::npos) << parsers << " in\n" << result.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, Help, testing::ValuesIn(tools()), support::RowName());

// scripts/run --help answers at once: cmake, put first on the PATH as a stand-in that notes its
// call, is never run.
TEST(RunScript, AnswersHelpWithoutBuilding) {
    const Scratch scratch;
    const auto stand_in = scratch.file("cmake");
    std::ofstream(stand_in) << "#!/bin/sh\ntouch " << scratch.file("built").string() << "\n";
    std::filesystem::permissions(stand_in, std::filesystem::perms::owner_all);
    const auto result = support::run_tool(
        "PATH=" + scratch.dir().string() + ":$PATH " + RUN_SCRIPT + " --help", scratch.dir());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("usage: scripts/run [MOTION-SIM ARGUMENTS...]\n"))
        << result.out;
    EXPECT_FALSE(std::filesystem::exists(scratch.file("built"))) << "it built first";
}

} // namespace
} // namespace cli_test
