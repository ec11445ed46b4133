// An output named `-` goes to standard output, byte for byte what the same run writes to a file,
// and the person's summary then moves to standard error, so that a pipe gets the file alone.
#include "support/row_name.h"
#include "support/tool_run.h"
#include "tools.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace cli_test {
namespace {

struct Output {
    const char* name;
    const char* option;
};

class StandardOutput : public testing::TestWithParam<std::tuple<Tool, Output>> {};

TEST_P(StandardOutput, CarriesTheFileAndTheSummaryMovesToStandardError) {
    const auto& [tool, output] = GetParam();
    const Scratch scratch;
    const std::string run = tool.command + " --duration 5.2 " + output.option;
    const auto to_file = support::run_tool(run + " " + scratch.file("out").string(), scratch.dir());
    ASSERT_EQ(to_file.status, 0) << to_file.err;
    const auto to_stdout = support::run_tool(run + " -", scratch.dir());
    ASSERT_EQ(to_stdout.status, 0) << to_stdout.err;

    EXPECT_EQ(to_stdout.out, support::read_text(scratch.file("out")));
    EXPECT_EQ(to_stdout.err, to_file.out) << "the summary belongs on standard error";
}

// A log on a full standard output fails the run by that name, after the summary.
TEST_P(StandardOutput, FullStandardOutputIsNamed) {
    const auto& [tool, output] = GetParam();
    const Scratch scratch;
    const auto result = support::run_tool("sh -c '" + tool.command + " --duration 0.01 " +
                                              output.option + " - >/dev/full'",
                                          scratch.dir());
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.ends_with(": cannot write standard output: No space left on device\n"))
        << result.err;
}

INSTANTIATE_TEST_SUITE_P(Tools, StandardOutput,
                         testing::Combine(testing::ValuesIn(tools()),
                                          testing::Values(Output{"Log", "--log"},
                                                          Output{"Vcd", "--vcd"})),
                         support::RowName());

} // namespace
} // namespace cli_test
