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
    struct Case {
        std::string args;
        const char* what;
        const char* message_part; // empty: any one line
    };
    const std::vector<Case> cases{
        {"", "no image", "FIRMWARE is missing: the firmware image: ELF, Intel HEX"},
        {(dir / "missing.elf").string(), "an image that does not exist", ""},
        {(dir / "text.elf").string(), "a file that is not ELF", ""},
        {BOARD_EMU, "an ELF for another machine (the host)", ""},
        {image + " " + (dir / "bad.csv").string(), "a scenario whose time goes back", ""},
        {image + " --whoami 300", "an identity wider than a byte", ""},
        {image + " --duration 0", "a run of no length", ""},
        {image + " --gdb 5556 --motion tcp:5556", "the debugger and the producer on one port",
         "the same port as --motion"},
        // A debugged run is paced by the debugger and serves no line: refused, not ignored.
        {image + " --gdb 0 --serial pty", "a radio line under the debugger", "no --serial"},
        {image + " --gdb 0 --serial tcp:0", "a TCP radio line under the debugger", "no --serial"},
        {image + " --gdb 0 --realtime 1", "a pace under the debugger", "no --realtime"},
        {image + " --gdb --serve", "a page under the debugger", "--gdb takes no --serve"},
        {image + " --gdb 0 --coverage c.info", "coverage under the debugger",
         "--gdb takes no --coverage"},
        {image + " --gdb 0 --profile p.folded", "a profile under the debugger",
         "--gdb takes no --profile"},
        {image + " " + SCENARIOS_DIR + " --coverage c.info", "coverage of several runs",
         "--coverage and live lines take one"},
        // An option whose port may be left out takes the next argument as its port (the excerpt
        // of a long path is cut, so only the advice is matched).
        {image + " --gdb " + SCENARIOS_DIR + "/slow_sweep.csv", "a scenario after --gdb",
         "'; name the files before --gdb"},
    };
    for (const auto& [args, what, message_part] : cases) {
        const auto result = support::run_tool(std::string(BOARD_EMU) + " " + args, dir);
        EXPECT_EQ(result.status, 2) << what;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1)
            << what << ": " << result.err;
        EXPECT_NE(result.err.find(message_part), std::string::npos) << what << ": " << result.err;
        EXPECT_TRUE(result.out.empty()) << what;
    }
}

} // namespace
