// board-emu as a user runs it: bad usage, an unreadable or foreign image and a bad scenario each
// end with one line on stderr and status 2.
#include "support/scratch.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(BoardEmuUsage, BadUsageAndInputAreOneLineAndStatusTwo) {
    const support::Scratch scratch("board_emu_usage");
    const fs::path& dir = scratch.dir();
    std::ofstream(dir / "text.elf") << "not an image\n";
    std::ofstream(dir / "bad.csv") << "t_s,gx_dps,gy_dps,gz_dps\n1,0,0,0\n0,0,0,0\n";
    const std::string image = FIRMWARE_ELF;
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "no image"},
        {(dir / "missing.elf").string(), "an image that does not exist"},
        {(dir / "text.elf").string(), "a file that is not ELF"},
        {BOARD_EMU, "an ELF for another machine (the host)"},
        {image + " " + (dir / "bad.csv").string(), "a scenario whose time goes back"},
        {image + " --whoami 300", "an identity wider than a byte"},
        {image + " --duration 0", "a run of no length"},
        {image + " --gdb 5556 --serial tcp:5556", "the debugger and the radio line on one port"},
    };
    for (const auto& [args, what] : cases) {
        const auto result = support::run_tool(std::string(BOARD_EMU) + " " + args, dir);
        EXPECT_EQ(result.status, 2) << what;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1)
            << what << ": " << result.err;
        EXPECT_TRUE(result.out.empty()) << what;
    }
}

} // namespace
