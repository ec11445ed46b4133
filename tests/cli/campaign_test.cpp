// Several scenarios in one call, on both tools: a folder's scenarios each run apart (in
// parallel), one line each in name order with where it ended and its verdict, what did not hold
// below it, a total, one JUnit report with a suite for each; a scenario that cannot be run
// makes the status its run's; outputs that belong to one run are refused.
#include "support/row_name.h"
#include "support/tool_run.h"
#include "tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace cli_test {
namespace {

class Campaign : public testing::TestWithParam<Tool> {};

std::vector<std::string> shipped_scenarios() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(SCENARIOS_DIR)) {
        if (entry.path().extension() == ".csv") {
            names.push_back(entry.path().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_P(Campaign, RunsEachScenarioOfAFolder) {
    const Scratch scratch;
    const auto report = scratch.file("report.xml").string();
    const auto result = support::run_tool(GetParam().command + " " + SCENARIOS_DIR + " --expect " +
                                              SCENARIOS_DIR + "/default.expect --junit " + report,
                                          scratch.dir());
    EXPECT_EQ(result.status, 3) << result.out << result.err; // not every scenario is the default
    const std::vector<std::string> scenarios = shipped_scenarios();
    std::size_t at = 0;
    for (const std::string& scenario : scenarios) {
        const auto line = result.out.find(scenario + ": ", at);
        ASSERT_NE(line, std::string::npos) << scenario << " in order in\n" << result.out;
        at = line + 1;
    }
    EXPECT_NE(result.out.find(std::string(SCENARIOS_DIR) +
                              "/default.csv: 20.301000 s  end of run; expectations: 12 of 12 "
                              "held\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("    FAIL  line "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(std::to_string(scenarios.size()) + " scenarios: "), std::string::npos)
        << result.out;
    const auto valid = support::run_tool(
        std::string(XMLLINT) + " --noout --schema " + JUNIT_SCHEMA + " " + report, scratch.dir());
    EXPECT_EQ(valid.status, 0) << valid.err;
    const std::string xml = support::read_text(report);
    std::size_t suites = 0;
    for (auto found = xml.find("<testsuite "); found != std::string::npos;
         found = xml.find("<testsuite ", found + 1)) {
        ++suites;
    }
    EXPECT_EQ(suites, scenarios.size()) << xml;
    EXPECT_NE(xml.find(" id=\"" + std::to_string(scenarios.size() - 1) + "\""), std::string::npos);
}

TEST_P(Campaign, TakesTheStatusOfARunThatCannotBeMade) {
    const Scratch scratch;
    std::ofstream(scratch.file("back.csv")) << "t_s,gx_dps,gy_dps,gz_dps\n1,0,0,0\n0,0,0,0\n";
    const auto result =
        support::run_tool(GetParam().command + " " + SCENARIOS_DIR + "/slow_sweep.csv " +
                              scratch.file("back.csv").string() + " --duration 2",
                          scratch.dir());
    EXPECT_EQ(result.status, 2) << result.out;
    EXPECT_NE(result.out.find("slow_sweep.csv: 2.000000 s  end of run\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("back.csv: did not run (status 2)\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.err.find("back.csv: "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("time not increasing"), std::string::npos) << result.err;
}

// SIGTERM to the campaign ends each run under way where it has got to, and the campaign with
// their lines and 143.
TEST_P(Campaign, EndsItsRunsOnSigterm) {
    const Scratch scratch;
    const auto result = support::run_tool(
        "sh -c '" + GetParam().command + " " + SCENARIOS_DIR + "/default.csv " + SCENARIOS_DIR +
            "/slow_sweep.csv --duration 1e6 & sleep 0.5; kill -TERM $!; wait $!'",
        scratch.dir());
    EXPECT_EQ(result.status, 143) << result.out << result.err;
    EXPECT_NE(result.out.find("default.csv: "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(" s  end of run, interrupted by SIGTERM (status 143)\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("2 scenarios run, 0 ended as asked"), std::string::npos);
}

TEST_P(Campaign, RefusesTheOutputsOfOneRun) {
    const Scratch scratch;
    const auto result = support::run_tool(GetParam().command + " " + SCENARIOS_DIR + " --log " +
                                              scratch.file("log.csv").string(),
                                          scratch.dir());
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("several scenarios run apart"), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Tools, Campaign, testing::ValuesIn(tools()), support::RowName());

} // namespace
} // namespace cli_test
