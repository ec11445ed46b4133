// The loop probe on sequences of jumps as the core's hook reports them: how soon it asks to check a
// round of the loop the core keeps running round.
#include "emu/loop_probe.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

struct Jumps {
    const char* name;
    std::vector<std::pair<uint32_t, emu::Cycles>> jumps; // target, cycle
    std::optional<size_t> asks_at;                       // the jump at which it first asks
};

class LoopProbeCase : public testing::TestWithParam<Jumps> {};

TEST_P(LoopProbeCase, AsksToCheckARoundAtTheRightJump) {
    emu::LoopProbe probe;
    std::optional<size_t> asked;
    for (size_t n = 0; n < GetParam().jumps.size() && !asked; ++n) {
        const auto [address, cycles] = GetParam().jumps[n];
        if (probe.on_jump(address, cycles)) {
            asked = n;
        }
    }
    EXPECT_EQ(asked, GetParam().asks_at);
}

// A wait of two jump targets a round, 7 cycles long, from its first round on.
std::vector<std::pair<uint32_t, emu::Cycles>> wait_rounds(emu::Cycles from, emu::Cycles rounds) {
    std::vector<std::pair<uint32_t, emu::Cycles>> jumps;
    for (emu::Cycles n = 0; n < rounds; ++n) {
        jumps.emplace_back(0x080004FA, from + 7 * n);
        jumps.emplace_back(0x080004E6, from + 7 * n + 3);
    }
    return jumps;
}

std::vector<std::pair<uint32_t, emu::Cycles>>
after(std::vector<std::pair<uint32_t, emu::Cycles>> first,
      const std::vector<std::pair<uint32_t, emu::Cycles>>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, LoopProbeCase,
    testing::Values(
        // the head's third sighting: two rounds seen
        Jumps{"AWait", wait_rounds(1000, 10), 4},
        // the function holding the wait called twice (its entry a jump target seen twice, as a
        // loop head would be) before the wait: the wait's head takes over once it comes round
        // again, rather than after the entry's round has gone stale (528 cycles, 75 rounds)
        Jumps{"AFunctionCalledTwiceBeforeItsWait",
              after({{0x080004E0, 166}, {0x080004FA, 169}, {0x080012F8, 174}, {0x080004E0, 180}},
                    wait_rounds(183, 100)),
              8},
        // jumps that never repeat are no loop
        Jumps{"NoLoop",
              {{0x08000100, 10}, {0x08000200, 20}, {0x08000300, 30}, {0x08000400, 40}},
              std::nullopt}),
    [](const testing::TestParamInfo<Jumps>& jumps) { return jumps.param.name; });

// Once a round showed a change, no loop is checked for a while: the wait's rounds go on unasked.
TEST(LoopProbe, HoldsOffAfterABusyRound) {
    emu::LoopProbe probe;
    probe.busy(1000);
    for (const auto& [address, cycles] : wait_rounds(1000, 100)) {
        EXPECT_FALSE(probe.on_jump(address, cycles)) << cycles;
    }
}

} // namespace
