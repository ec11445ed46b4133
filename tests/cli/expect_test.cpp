// Both tools checked against expectations, as a team's CI runs them: the shipped expectations of
// the built-in scenario hold on either (status 0), one that does not hold makes the status 3 with
// the verdict after the summary and in a JUnit report, and an expectation file that is not one is
// bad input (status 2, one line).
#include "support/row_name.h"
#include "support/tool_run.h"
#include "tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace cli_test {
namespace {

class Expect : public testing::TestWithParam<Tool> {};

TEST_P(Expect, TheShippedExpectationsHold) {
    const Scratch scratch;
    const auto result = support::run_tool(
        GetParam().command + " --expect " + SCENARIOS_DIR + "/default.expect", scratch.dir());
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("   20.000000 s  end of run\n"), std::string::npos);
    EXPECT_NE(result.out.find("expectations: 12 of 12 held"), std::string::npos) << result.out;
}

TEST_P(Expect, OneThatFailsMakesTheStatusThree) {
    const Scratch scratch;
    std::ofstream(scratch.file("ci.expect")) << "no halt\npa8 falls between 4 and 4.5 s\n";
    const auto result =
        support::run_tool(GetParam().command + " --expect " + scratch.file("ci.expect").string() +
                              " --log " + scratch.file("log.csv").string(),
                          scratch.dir());
    EXPECT_EQ(result.status, 3) << result.out << result.err;
    const auto verdict = result.out.find("expectations: 1 of 2 held");
    ASSERT_NE(verdict, std::string::npos) << result.out;
    EXPECT_GT(verdict, result.out.find("accumulators at the end")) << "after the summary";
    EXPECT_NE(result.out.find("  FAIL  line 2: pa8 falls between 4 and 4.5 s\n"
                              "        PA8 did not fall from 4.000000 to 4.500000 s (it did at 5."),
              std::string::npos)
        << result.out;
    EXPECT_TRUE(std::filesystem::exists(scratch.file("log.csv"))) << "the log is kept";
}

// The verdict as JUnit XML, which xmllint finds valid against the schema CI reporters take: one
// test case an expectation, the one that failed with its reason and events.
TEST_P(Expect, WritesAJUnitReportTheSchemaTakes) {
    const Scratch scratch;
    std::ofstream(scratch.file("ci.expect")) << "no halt\npa8 falls between 4 and 4.5 s\n";
    const auto report = scratch.file("report.xml");
    const auto result =
        support::run_tool("SOURCE_DATE_EPOCH=1800000000 " + GetParam().command + " --expect " +
                              scratch.file("ci.expect").string() + " --junit " + report.string(),
                          scratch.dir());
    EXPECT_EQ(result.status, 3) << result.err;
    const auto valid = support::run_tool(std::string(XMLLINT) + " --noout --schema " +
                                             JUNIT_SCHEMA + " " + report.string(),
                                         scratch.dir());
    EXPECT_EQ(valid.status, 0) << valid.err;
    const std::string xml = support::read_text(report);
    EXPECT_NE(xml.find(R"(tests="2" failures="1" errors="0" skipped="0" time="20.000000")"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find(R"(timestamp="2027-01-15T08:00:00")"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<testcase name=\"line 1: no halt\" classname=\""), std::string::npos);
    EXPECT_NE(xml.find("<failure message=\"PA8 did not fall from 4.000000 to 4.500000 s (it did at "
                       "5."),
              std::string::npos)
        << xml;
}

TEST_P(Expect, ABadFileIsBadInput) {
    const Scratch scratch;
    std::ofstream(scratch.file("ci.expect")) << "no halt\nbytes are fine\n";
    const auto result = support::run_tool(
        GetParam().command + " --expect " + scratch.file("ci.expect").string(), scratch.dir());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find("ci.expect: line 2: 'commands' should come next in 'bytes are "
                              "fine'"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(result.out.empty()) << "no run";
}

INSTANTIATE_TEST_SUITE_P(Tools, Expect, testing::ValuesIn(tools()), support::RowName());

// A stored event log as the expectation (--expect-log): the emulated board's run is the
// simulation's, row for row, within the quarter of a millisecond by which its image starts
// later; a run that goes on past the stored log, or a file that is no log, is said as such.
TEST(StoredLog, IsMatchedRowForRowWithinTheTolerance) {
    const Scratch scratch;
    const std::string golden = scratch.file("golden.csv").string();
    const std::string emu = std::string(BOARD_EMU) + " " + FIRMWARE_ELF;
    ASSERT_EQ(
        support::run_tool(std::string(MOTION_SIM) + " --duration 8 --log " + golden, scratch.dir())
            .status,
        0);
    const auto within = support::run_tool(
        emu + " --duration 8 --expect-log " + golden + " --tolerance-us 300", scratch.dir());
    EXPECT_EQ(within.status, 0) << within.out;
    const auto exact =
        support::run_tool(emu + " --duration 8 --expect-log " + golden, scratch.dir());
    EXPECT_EQ(exact.status, 3);
    EXPECT_NE(exact.out.find("row 2 is 257900,pa8,1, the stored log's 40000,pa8,1"),
              std::string::npos)
        << exact.out;
    const auto longer = support::run_tool(
        std::string(MOTION_SIM) + " --duration 9 --expect-log " + golden, scratch.dir());
    EXPECT_EQ(longer.status, 3);
    EXPECT_NE(longer.out.find("a row after the stored log's last: 8027040000,tx,1"),
              std::string::npos)
        << longer.out;
    const auto not_a_log = support::run_tool(
        std::string(MOTION_SIM) + " --expect-log " + SCENARIOS_DIR + "/default.csv", scratch.dir());
    EXPECT_EQ(not_a_log.status, 2);
    EXPECT_NE(not_a_log.err.find("default.csv: not an event log (its header is '# Built-in"),
              std::string::npos)
        << not_a_log.err;
}

} // namespace
} // namespace cli_test
