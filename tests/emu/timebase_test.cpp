// Emulated time from the cycle count: the picoseconds of a cycle and the first cycle at a time
// must be the exact quotients, rounded down and up, at clocks that divide a second into whole
// picoseconds (taken by a multiply) and at those that do not, also after a change of clock.
#include "emu/timebase.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

__extension__ using Wide = unsigned __int128;

struct ClockCase {
    const char* name;
    uint32_t first_hz;
    uint32_t then_hz;
};

class Timebase : public testing::TestWithParam<ClockCase> {};

TEST_P(Timebase, CyclesAndPicosecondsAreTheExactQuotients) {
    const ClockCase& c = GetParam();
    constexpr emu::Cycles CHANGE = 123'457;
    emu::Timebase time(c.first_hz);
    const auto change_ps =
        static_cast<emu::Picoseconds>(Wide{CHANGE} * emu::PS_PER_SECOND / c.first_hz);
    time.set_core_hz(CHANGE, c.then_hz);
    for (const emu::Cycles since : {emu::Cycles{0}, emu::Cycles{1}, emu::Cycles{7},
                                    emu::Cycles{80'000'000}, emu::Cycles{3'600} * 80'000'000}) {
        const emu::Picoseconds want =
            change_ps + static_cast<emu::Picoseconds>(Wide{since} * emu::PS_PER_SECOND / c.then_hz);
        EXPECT_EQ(time.ps_at(CHANGE + since), want) << since;
        EXPECT_EQ(time.cycle_at(want), CHANGE + since) << since;
        EXPECT_EQ(time.cycle_at(want + 1U), CHANGE + since + 1U) << since;
    }
    EXPECT_EQ(time.cycle_at(change_ps / 2U), CHANGE); // never before the change
}

INSTANTIATE_TEST_SUITE_P(Clocks, Timebase,
                         testing::Values(ClockCase{"MsiThenPll", 4'000'000, 80'000'000},
                                         ClockCase{"PllThenAFractionalClock", 80'000'000,
                                                   48'000'000},
                                         ClockCase{"FractionalThenHsi", 3'000'000, 16'000'000}),
                         support::RowName());

} // namespace
