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

class SymlinkedOutput : public testing::TestWithParam<Tool> {};

// An output that is a symbolic link writes what the link names and keeps the link: a file in
// another folder (written beside itself, nothing left beside the link), and standard output
// through /proc/self/fd/1 (what /dev/stdout is) redirected to a file.
TEST_P(SymlinkedOutput, WritesWhatTheLinkNamesAndKeepsTheLink) {
    const Scratch scratch;
    fs::create_directory(scratch.file("links"));
    fs::create_directory(scratch.file("files"));
    std::ofstream(scratch.file("files/log.csv")) << EARLIER;
    fs::create_symlink(scratch.file("files/log.csv"), scratch.file("links/log.csv"));
    fs::create_symlink("/proc/self/fd/1", scratch.file("links/stdout"));
    const std::string run = GetParam().command + " --duration 0.3";
    ASSERT_EQ(support::run_tool(run + " --log " + scratch.file("fresh.csv").string(), scratch.dir())
                  .status,
              0);
    const std::string fresh = support::read_text(scratch.file("fresh.csv"));
    ASSERT_EQ(
        support::run_tool(run + " --log " + scratch.file("links/log.csv").string(), scratch.dir())
            .status,
        0);
    EXPECT_TRUE(fs::is_symlink(scratch.file("links/log.csv")));
    EXPECT_EQ(support::read_text(scratch.file("files/log.csv")), fresh);
    ASSERT_EQ(support::run_tool("sh -c '" + run + " --log " +
                                    scratch.file("links/stdout").string() + " > " +
                                    scratch.file("out.txt").string() + "'",
                                scratch.dir())
                  .status,
              0);
    EXPECT_TRUE(fs::is_symlink(scratch.file("links/stdout")));
    EXPECT_EQ(support::read_text(scratch.file("out.txt")), fresh);
    for (const char* folder : {"links", "files"}) {
        for (const auto& entry : fs::directory_iterator(scratch.file(folder))) {
            EXPECT_NE(entry.path().filename().string().front(), '.')
                << "a file was left: " << entry.path();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SymlinkedOutput, testing::ValuesIn(tools()), support::RowName());

} // namespace
} // namespace cli_test
