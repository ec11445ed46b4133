// board-emu on an image that stops for good: the summary's halt line and the log's halt row say
// the same thing, and where the firmware did not stop in a spin of its own, they say why.
#include "support/row_name.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct HaltReportCase {
    const char* name;
    const char* program;
    const char* halt;
};

class HaltReport : public testing::TestWithParam<HaltReportCase> {};

TEST_P(HaltReport, SummaryAndLogNameTheReason) {
    const HaltReportCase& c = GetParam();
    const fs::path dir = fs::path(testing::TempDir()) / (std::string("halt_report_") + c.name);
    fs::create_directories(dir);
    const fs::path log = dir / "run.csv";
    const auto result =
        support::run_tool(std::string(BOARD_EMU) + " " + EMU_PROGRAMS_DIR + "/" + c.program +
                              ".elf --duration 0.1 --no-sensor --log " + log.string(),
                          dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(std::string(" s  halted in ") + c.halt + "\n"), std::string::npos)
        << result.out;
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    EXPECT_NE(text.str().find(std::string(",halt,") + c.halt + "\n"), std::string::npos)
        << text.str();
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HaltReport,
    testing::Values(HaltReportCase{"LockupInHardFault", "hostile_4",
                                   "lockup at HardFault_Handler+0xc"},
                    HaltReportCase{"StackOverflow", "hostile_6",
                                   "lockup entering a fault at Reset_Handler+0x4"},
                    HaltReportCase{"SpinOfItsOwn", "hostile_7", "Reset_Handler"}),
    support::RowName());

} // namespace
