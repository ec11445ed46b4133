// board-emu on an image that stops for good or resets itself: the summary's halt and reset lines
// and the log's rows say the same thing, and where the firmware did not stop in a spin of its own,
// they say why.
#include "support/row_name.h"
#include "support/scratch.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// board-emu on a test program for 0.1 s without a sensor, its event log to `log`.
std::string run_on(const std::string& program, const fs::path& log) {
    std::string command = BOARD_EMU;
    command.append(" ").append(EMU_PROGRAMS_DIR).append("/").append(program);
    command.append(".elf --duration 0.1 --no-sensor --log ").append(log.string());
    return command;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

struct HaltReportCase {
    const char* name;
    const char* program;
    const char* halt;
};

class HaltReport : public testing::TestWithParam<HaltReportCase> {};

TEST_P(HaltReport, SummaryAndLogNameTheReason) {
    const HaltReportCase& c = GetParam();
    const support::Scratch scratch("halt_report");
    const fs::path& dir = scratch.dir();
    const fs::path log = dir / "run.csv";
    const auto result = support::run_tool(run_on(c.program, log), dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(std::string(" s  halted in ") + c.halt + "\n"), std::string::npos)
        << result.out;
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    EXPECT_NE(text.str().find(std::string(",halt,") + c.halt + "\n"), std::string::npos)
        << text.str();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HaltReport,
    testing::Values(HaltReportCase{"LockupInHardFault", "hostile_4",
                                   "lockup at HardFault_Handler+0xc"},
                    HaltReportCase{"StackOverflow", "hostile_6",
                                   "lockup entering a fault at Reset_Handler+0x4"},
                    HaltReportCase{"SpinOfItsOwn", "hostile_7", "Reset_Handler"}),
    support::RowName());

// An image that asks for a system reset twice runs on from reset each time: two reset lines in
// the summary and two rows in the log, before the halt.
TEST(ResetReport, SummaryAndLogShowEachSystemReset) {
    const support::Scratch scratch("reset_report");
    const fs::path& dir = scratch.dir();
    const fs::path log = dir / "run.csv";
    const auto result = support::run_tool(run_on("hostile_20", log), dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(count(result.out, " s  reset (system reset request)\n"), 2U) << result.out;
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    EXPECT_EQ(count(text.str(), ",reset,system reset request\n"), 2U) << text.str();
    EXPECT_LT(text.str().rfind(",reset,"), text.str().find(",halt,Reset_Handler\n"));
}

} // namespace
