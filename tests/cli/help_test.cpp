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
         {"[OPTIONS] ", " [SCENARIO...]\n", "--duration SECONDS ", "--log FILE ", "--vcd FILE ",
          "--whoami BYTE ", "--sensor-profile FILE ", "--realtime [FACTOR] ",
          "--serial pty|tcp:PORT ", "--motion tcp:PORT ", "--serve [PORT] "}) {
        EXPECT_NE(result.out.find(named), std::string::npos) << named << " in\n" << result.out;
    }
    for (const char* parsers : {"TEXT", "UINT", "=0", "=1", "REQUIRED", "Excludes"}) {
        EXPECT_EQ(result.out.find(parsers), std::string::npos) << parsers << " in\n" << result.out;
    }
}

// --version names the tool and the checkout it was built from, and nothing else is run.
TEST_P(Help, VersionNamesTheBuild) {
    const Scratch scratch;
    const auto result = support::run_tool(GetParam().command + " --version", scratch.dir());
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string name =
        std::string(GetParam().name) == "MotionSim" ? "motion-sim " : "board-emu ";
    const auto described = support::run_tool(
        "git -C " + std::string(SOURCE_DIR) + " describe --always", scratch.dir());
    ASSERT_EQ(described.status, 0) << described.err;
    EXPECT_TRUE(result.out.starts_with(name + described.out.substr(0, described.out.find('\n'))))
        << result.out << " against " << described.out;
}

INSTANTIATE_TEST_SUITE_P(Tools, Help, testing::ValuesIn(tools()), support::RowName());

// A source archive of the checkout carries its version in VERSION, which the build reads where
// there is no checkout.
TEST(SourceArchive, CarriesItsVersion) {
    const Scratch scratch;
    const auto archived = support::run_tool("git -C " + std::string(SOURCE_DIR) +
                                                " archive HEAD VERSION | tar -xO | grep -m1 .",
                                            scratch.dir());
    ASSERT_EQ(archived.status, 0) << archived.err;
    const auto described = support::run_tool(
        "git -C " + std::string(SOURCE_DIR) + " describe --always HEAD", scratch.dir());
    EXPECT_EQ(archived.out, described.out);
}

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
