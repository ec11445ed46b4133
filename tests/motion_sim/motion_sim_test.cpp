// motion-sim as a user runs it: its usage and input errors, its outputs, and the whole chain
// (firmware, simulated board, sensor model, writers) on the built-in motion.
#include "support/scratch.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using support::read_text;
using support::ToolResult;

class MotionSim : public testing::Test {
  protected:
    [[nodiscard]] fs::path file(const std::string& name) const { return scratch_.file(name); }

    [[nodiscard]] fs::path write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name)) << text;
        return file(name);
    }

    // Runs motion-sim with `args`.
    [[nodiscard]] ToolResult run(const std::string& args) const {
        return support::run_tool(std::string(MOTION_SIM) + " " + args, scratch_.dir());
    }

    support::Scratch scratch_{"motion_sim_test"};
};

// Every bad usage or input ends with one line on stderr and status 2, and no run.
TEST_F(MotionSim, BadUsageAndInputAreOneLineAndStatusTwo) {
    const auto bad_header = write("header.csv", "t,gx,gy,gz\n0,0,0,0\n");
    const auto bad_row = write("row.csv", "t_s,gx_dps,gy_dps,gz_dps\n0,0,0,0\n1,0,zero,0\n");
    const std::vector<std::pair<std::string, std::string>> cases{
        {"--bogus", "an unknown option"},
        {"--duration -1", "a negative duration"},
        {"--duration soon", "a duration that is not a number"},
        {"--whoami 0x100", "an identity wider than a byte"},
        {"--whoami zz", "an identity that is not a number"},
        {file("missing.csv").string(), "a scenario that does not exist"},
        {"- -", "standard input twice"},
        {bad_header.string(), "a scenario with a wrong header"},
        {bad_row.string(), "a scenario row that is not numbers"},
    };
    for (const auto& [args, what] : cases) {
        const ToolResult result = run(args);
        EXPECT_EQ(result.status, 2) << what;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1)
            << what << ": " << result.err;
        EXPECT_TRUE(result.out.empty()) << what;
    }
    EXPECT_NE(run(bad_row.string()).err.find("line 3"), std::string::npos)
        << "the message must name the line at fault";
}

std::vector<int> tx_bytes(const std::string& log) {
    std::vector<int> bytes;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        const auto first = line.find(',');
        if (first != std::string::npos && line.compare(first + 1, 3, "tx,") == 0) {
            bytes.push_back(std::stoi(line.substr(first + 4)));
        }
    }
    return bytes;
}

// The built-in motion rests through calibration and turns both ways about both axes: every code
// appears, the person's report shows the band and the runs, and the log is the same every run.
TEST_F(MotionSim, DefaultMotionShowsEveryCodeDeterministically) {
    const ToolResult first = run("--log " + file("a.csv").string());
    ASSERT_EQ(first.status, 0) << first.err;
    const ToolResult second = run("--log " + file("b.csv").string());
    ASSERT_EQ(second.status, 0) << second.err;

    const std::string log = read_text(file("a.csv"));
    EXPECT_EQ(log, read_text(file("b.csv")));
    EXPECT_EQ(log.substr(0, log.find('\n')), "time_ns,signal,value");
    const auto bytes = tx_bytes(log);
    EXPECT_EQ(std::set<int>(bytes.begin(), bytes.end()), (std::set<int>{0, 1, 2, 3, 4}));

    for (const char* expected :
         {"PA8 high", "PA8 low, rest band z 0..0 dps, y 0..0 dps", "MOV_NEUTRAL", "MOV_FB_PLUS",
          "MOV_FB_MINUS", "MOV_LR_PLUS", "MOV_LR_MINUS"}) {
        EXPECT_NE(first.out.find(expected), std::string::npos) << expected << "\n" << first.out;
    }
}

// The waveform decodes with sigrok to the very bytes the log lists.
TEST_F(MotionSim, WaveformDecodesToTheLoggedBytes) {
    const ToolResult result = run("--duration 6 --log " + file("log.csv").string() + " --vcd " +
                                  file("run.vcd").string());
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string command = std::string(SIGROK_CLI) + " -i " + file("run.vcd").string() +
                                " -I vcd -P uart:baudrate=9600:tx=USART2_TX -A uart=tx-data >" +
                                file("decoded").string();
    ASSERT_EQ(std::system(command.c_str()), 0); // NOLINT(cert-env33-c)
    std::vector<int> decoded;
    std::istringstream in(read_text(file("decoded")));
    std::string line;
    while (std::getline(in, line)) {
        decoded.push_back(std::stoi(line.substr(line.rfind(' ') + 1), nullptr, 16));
    }
    const auto logged = tx_bytes(read_text(file("log.csv")));
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(decoded, logged);
}

// A chip fault stops the firmware in its error handler: the run still ends as asked, with the
// halt in the log and in the person's report, and no byte sent.
TEST_F(MotionSim, ReportsAHaltInTheErrorHandler) {
    for (const char* fault : {"--pll-never-locks", "--pllsai1-never-locks"}) {
        const ToolResult result = run(std::string(fault) + " --log " + file("log.csv").string());
        ASSERT_EQ(result.status, 0) << fault << ": " << result.err;
        EXPECT_NE(result.out.find("halted in Error_Handler"), std::string::npos) << fault;
        const std::string log = read_text(file("log.csv"));
        EXPECT_NE(log.find(",halt,Error_Handler\n"), std::string::npos) << fault << "\n" << log;
        EXPECT_TRUE(tx_bytes(log).empty()) << fault;
        EXPECT_EQ(log.find(",pa8,1") != std::string::npos,
                  std::string(fault) == "--pllsai1-never-locks")
            << fault << ": PA8 is driven only once the clock is up";
    }
}

} // namespace
