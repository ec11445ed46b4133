// board-emu --profile as a firmware engineer reads it: collapsed stacks whose cycles are where
// the image spends them (the shipped firmware waits in HAL_Delay; a program that calls two
// functions for three and one parts of its time shows 3:1), the tick handler as a stack of its
// own, the same stacks as a speedscope file, and the summary's line: the core's headroom, and
// how long an exception waited.
#include "support/scratch.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each line's stack and its cycles.
std::map<std::string, uint64_t> collapsed(const fs::path& file) {
    std::map<std::string, uint64_t> stacks;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const auto space = line.rfind(' ');
        stacks[line.substr(0, space)] += std::stoull(line.substr(space + 1));
    }
    return stacks;
}

// The cycles of the stacks whose innermost frame is `function`, and of all.
std::pair<uint64_t, uint64_t> cycles_in(const std::map<std::string, uint64_t>& stacks,
                                        const std::string& function) {
    uint64_t in = 0;
    uint64_t all = 0;
    for (const auto& [stack, cycles] : stacks) {
        const auto last = stack.rfind(';');
        in += stack.substr(last == std::string::npos ? 0 : last + 1) == function ? cycles : 0;
        all += cycles;
    }
    return {in, all};
}

class Profile : public testing::Test {
  protected:
    fs::path profiled(const std::string& image, const std::string& args, const std::string& name) {
        fs::path file = scratch_.file(name);
        const auto result = support::run_tool(std::string(BOARD_EMU) + " " + image + " " + args +
                                                  " --profile " + file.string(),
                                              scratch_.dir());
        EXPECT_EQ(result.status, 0) << result.err;
        summary_ = result.out;
        return file;
    }
    std::string summary_;
    const support::Scratch scratch_{"profile"};
};

TEST_F(Profile, TheShippedImageWaitsInItsDelayAndTakesItsTicksApart) {
    const auto stacks = collapsed(profiled(FIRMWARE_ELF, "--duration 10", "run.folded"));
    const auto [delay, all] = cycles_in(stacks, "HAL_Delay");
    EXPECT_GT(delay, all * 9 / 10);
    // 10 s, most of it at 80 MHz
    EXPECT_GT(all, 790'000'000U);
    EXPECT_LT(all, 800'000'000U);
    ASSERT_EQ(stacks.count("SysTick_Handler"), 1U);
    EXPECT_GT(stacks.at("SysTick_Handler"), 9'990U);
    // Its work between the waits is little: the headroom is nearly all of the 80 MHz.
    EXPECT_NE(summary_.find("of its 80 MHz: headroom 99.9"), std::string::npos) << summary_;
}

// An exception held off by PRIMASK waited from its pending to its handler: from the SysTick wrap
// (shortly before the program drops PA8) to the unmasking (just after it raises PA8 again).
TEST_F(Profile, SaysHowLongAnExceptionWaited) {
    const fs::path log = scratch_.file("masked.csv");
    profiled(std::string(EMU_PROGRAMS_DIR) + "/masked_tick.elf",
             "--duration 0.01 --log " + log.string(), "masked.folded");
    std::ifstream in(log);
    std::vector<double> edges_us;
    for (std::string row; std::getline(in, row);) {
        if (row.find(",pa8,") != std::string::npos) {
            edges_us.push_back(std::stod(row) / 1e3);
        }
    }
    ASSERT_EQ(edges_us.size(), 3U);
    const auto at = summary_.find("the longest an exception waited: ");
    ASSERT_NE(at, std::string::npos) << summary_;
    const double waited_us = std::stod(summary_.substr(at + 33));
    EXPECT_GE(waited_us, edges_us[2] - edges_us[1]);
    EXPECT_LE(waited_us, edges_us[2] - edges_us[1] + 5.0);
    EXPECT_NE(summary_.find(" us (SysTick)"), std::string::npos) << summary_;
}

TEST_F(Profile, AKnownSplitComesOutWithinOnePercent) {
    const auto stacks = collapsed(
        profiled(std::string(EMU_PROGRAMS_DIR) + "/split.elf", "--duration 0.5", "split.folded"));
    const double three = static_cast<double>(stacks.at("Reset_Handler;main;three"));
    const double one = static_cast<double>(stacks.at("Reset_Handler;main;one"));
    EXPECT_NEAR(three / one, 3.0, 0.03);
}

TEST_F(Profile, ASpeedscopeFileHoldsTheSameStacks) {
    const fs::path folded = profiled(FIRMWARE_ELF, "--duration 6", "run.folded");
    const fs::path json = profiled(FIRMWARE_ELF, "--duration 6", "run.json");
    // Read back by Python's own JSON parser: the frames of each sample, joined, and its weight.
    const auto read = support::run_tool(
        "python3 -c \"import json,sys; d=json.load(open(sys.argv[1])); f=d['shared']['frames']; "
        "p=d['profiles'][0]; assert p['type']=='sampled' and p['endValue']==sum(p['weights']); "
        "[print(';'.join(f[i]['name'] for i in s), w) for s, w in zip(p['samples'], "
        "p['weights'])]\" " +
            json.string(),
        scratch_.dir());
    ASSERT_EQ(read.status, 0) << read.err;
    std::ofstream(scratch_.file("from_json.folded")) << read.out;
    EXPECT_EQ(collapsed(scratch_.file("from_json.folded")), collapsed(folded));
}

} // namespace
