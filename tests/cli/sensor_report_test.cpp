// What the summary says of the sensor, from the bus alone, on both tools: a sensor that is
// there, one that is not, a clone with another identity and a bus that is never free each read
// differently, where all of them once looked like a device at rest. The counts are checked
// against the bytes of the run's own log: one sample read before each byte of the control loop.
#include "support/row_name.h"
#include "support/tool_run.h"
#include "tools.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>

namespace cli_test {
namespace {

constexpr std::size_t CALIBRATION_READS = 50;

struct Sensor {
    const char* name;
    const char* args;
    // The summary's sensor line, from the number of bytes the run sent.
    std::function<std::string(std::size_t bytes)> line;
};

std::size_t sent_bytes(const std::string& log) {
    std::size_t bytes = 0;
    std::istringstream in(log);
    for (std::string row; std::getline(in, row);) {
        bytes += row.find(",tx,") != std::string::npos ? 1U : 0U;
    }
    return bytes;
}

class SensorLine : public testing::TestWithParam<std::tuple<Tool, Sensor>> {};

TEST_P(SensorLine, SaysWhatTheBusShowed) {
    const auto& [tool, row] = GetParam();
    const Scratch scratch;
    const auto result = support::run_tool(tool.command + " --duration 8 " + row.args + " --log " +
                                              scratch.file("log.csv").string(),
                                          scratch.dir());
    ASSERT_EQ(result.status, 0) << result.err;
    const std::size_t bytes = sent_bytes(support::read_text(scratch.file("log.csv")));
    ASSERT_GT(bytes, 0U) << "the control loop never ran";
    EXPECT_NE(result.out.find("\nsensor: " + row.line(bytes) + "\n"), std::string::npos)
        << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Tools, SensorLine,
    testing::Combine(
        testing::ValuesIn(tools()),
        testing::Values(
            Sensor{"Present", "", [](std::size_t) { return "identified and configured"; }},
            Sensor{"Foreign", "--whoami 0x12",
                   [](std::size_t) {
                       return "answered with a foreign identity (0x12), left unconfigured";
                   }},
            Sensor{"Missing", "--no-sensor",
                   [](std::size_t bytes) {
                       // The identity read, calibration's reads, and one per byte sent.
                       return "never answered (" + std::to_string(1 + CALIBRATION_READS + bytes) +
                              " NACKs)";
                   }},
            // Its AD0 pin high, the sensor answers at 0x69, where the firmware never looks.
            Sensor{"AtTheOtherAddress", "--ad0-high",
                   [](std::size_t bytes) {
                       return "never answered (" + std::to_string(1 + CALIBRATION_READS + bytes) +
                              " NACKs)";
                   }},
            Sensor{"BusStuck", "--i2c-bus-stuck",
                   [](std::size_t bytes) {
                       return "sample reads failed (" + std::to_string(bytes) +
                              "): nothing on the bus";
                   }})),
    support::RowName());

class Accumulators : public testing::TestWithParam<Tool> {};

// The slow sweep ends turned about y the negative way and held: the summary's accumulators agree
// with the last code it shows.
TEST_P(Accumulators, AgreeWithTheLastCodeShown) {
    const Scratch scratch;
    const auto result = support::run_tool(
        GetParam().command + " " + SCENARIOS_DIR "/slow_sweep.csv", scratch.dir());
    ASSERT_EQ(result.status, 0) << result.err;
    const auto last_run = result.out.rfind(" s  0x");
    ASSERT_NE(last_run, std::string::npos) << result.out;
    const std::string held = " s  0x02  MOV_LR_MINUS  ";
    EXPECT_EQ(result.out.compare(last_run, held.size(), held), 0) << result.out;
    const auto line = result.out.find("accumulators at the end: movFB ");
    ASSERT_NE(line, std::string::npos) << result.out;
    int fb = 0;
    int lr = 0;
    std::istringstream(result.out.substr(line + 31)) >> fb;
    std::istringstream(result.out.substr(result.out.find("movLR ", line) + 6)) >> lr;
    EXPECT_LT(lr, -100) << result.out;
    EXPECT_LE(fb, 100);
    EXPECT_GE(fb, -100);
}

INSTANTIATE_TEST_SUITE_P(Tools, Accumulators, testing::ValuesIn(tools()), support::RowName());

class Clipping : public testing::TestWithParam<Tool> {};

// A turn beyond the sensor's 250 deg/s (400 deg/s about z for one second) reads the end of the
// range, which the summary must say on both tools, from its first sample beyond it to its last;
// a turn within the range must say nothing.
TEST_P(Clipping, SaysWhereTheSensorReadTheEndOfItsRange) {
    const Scratch scratch;
    const auto scenario = scratch.file("turn.csv");
    for (const int rate : {400, 240}) {
        std::ofstream(scenario) << "t_s,gx_dps,gy_dps,gz_dps\n0,0,0,0\n6,0,0,0\n6.001,0,0," << rate
                                << "\n7,0,0," << rate << "\n7.001,0,0,0\n";
        const auto result = support::run_tool(
            GetParam().command + " " + scenario.string() + " --duration 9", scratch.dir());
        ASSERT_EQ(result.status, 0) << result.err;
        const auto line = result.out.find("the sensor read the end of its range on z from 6.0");
        if (rate > 250) {
            EXPECT_NE(line, std::string::npos) << result.out;
            EXPECT_NE(result.out.find(" s to 6.9", line), std::string::npos) << result.out;
        } else {
            EXPECT_EQ(result.out.find("end of its range"), std::string::npos) << result.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, Clipping, testing::ValuesIn(tools()), support::RowName());

class Profile : public testing::TestWithParam<Tool> {};

// The shipped typical part at rest: the calibration learns a band off zero, the same on both
// tools (its offsets of 1.2 deg/s on z and -2.3 on y, truncated to whole degrees), where an ideal
// part learns 0..0; a profile file or scenario header with a fault is refused with its line, as
// bad input.
TEST_P(Profile, TypicalPartLearnsItsOffsetsAndABadFileIsRefused) {
    const Scratch scratch;
    const auto result =
        support::run_tool(GetParam().command + " --duration 6 --sensor-profile " SCENARIOS_DIR
                                               "/typical_part.profile",
                          scratch.dir());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("PA8 low, rest band z 1..1 dps, y -2..-2 dps"), std::string::npos)
        << result.out;
    std::ofstream(scratch.file("bad.profile")) << "seed = 3\nnoise = 1\n";
    const auto refused = support::run_tool(GetParam().command + " --sensor-profile " +
                                               scratch.file("bad.profile").string(),
                                           scratch.dir());
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("line 2: unknown key 'noise'"), std::string::npos) << refused.err;
    // The same in a scenario's header, at the scenario's own line.
    std::ofstream(scratch.file("bad.csv")) << "# a turn\n# sensor: seed = 2\n# sensor: noise = 1\n"
                                              "t_s,gx_dps,gy_dps,gz_dps\n0,0,0,0\n";
    const auto in_header = support::run_tool(
        GetParam().command + " " + scratch.file("bad.csv").string(), scratch.dir());
    EXPECT_EQ(in_header.status, 2);
    EXPECT_NE(in_header.err.find("bad.csv: line 3: unknown key 'noise'"), std::string::npos)
        << in_header.err;
}

INSTANTIATE_TEST_SUITE_P(Tools, Profile, testing::ValuesIn(tools()), support::RowName());

} // namespace
} // namespace cli_test
