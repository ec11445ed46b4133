// The pacer on a fake wall clock: each event waits for its moment at the pace asked for, a run
// that falls behind says so once and catches up without waiting, and a little lateness is not
// worth a word.
#include "support/fake_wall_clock.h"
#include "support/row_name.h"
#include "tools/pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr trace::Nanoseconds MS = 1'000'000;
constexpr trace::Nanoseconds START = 5'000 * MS; // the wall clock's reading at the first event

// A wall clock that moves only when slept on, or when a test loads the host at a given event.
// The wall clock the tests move by hand.
class FakeClock final : public support::FakeWallClock {
  public:
    FakeClock() : FakeWallClock(START) {}
};

struct Pace {
    const char* name;
    double factor;
};

class PacedEvents : public testing::TestWithParam<Pace> {};

TEST_P(PacedEvents, WaitUntilTheirWallTime) {
    FakeClock clock;
    std::vector<std::string> warnings;
    tools::Pacer pacer(clock, GetParam().factor,
                       [&](const std::string& text) { warnings.push_back(text); });
    const std::vector<trace::Nanoseconds> events{0, 1 * MS, 38 * MS, 1'000 * MS, 20'000 * MS};
    for (const trace::Nanoseconds time : events) {
        pacer.reach(time);
    }
    std::vector<trace::Nanoseconds> expected;
    for (const trace::Nanoseconds time : events) {
        if (time > 0) {
            expected.push_back(START + std::llround(static_cast<double>(time) / GetParam().factor));
        }
    }
    EXPECT_EQ(clock.sleeps, expected);
    EXPECT_TRUE(warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, PacedEvents,
                         testing::Values(Pace{"HalfSpeed", 0.5}, Pace{"RealTime", 1.0},
                                         Pace{"TenTimes", 10.0}),
                         support::RowName());

TEST(Pacer, FallingBehindIsToldOnceAndCaughtUpWithoutWaiting) {
    FakeClock clock;
    std::vector<std::string> warnings;
    tools::Pacer pacer(clock, 1.0, [&](const std::string& text) { warnings.push_back(text); });
    pacer.reach(0);
    clock.lose(500 * MS); // the host was busy before the event at 100 ms
    pacer.reach(100 * MS);
    pacer.reach(300 * MS);
    EXPECT_TRUE(clock.sleeps.empty()) << "waited while behind";
    pacer.reach(700 * MS); // back on time: waits again
    EXPECT_EQ(clock.sleeps, std::vector<trace::Nanoseconds>{START + 700 * MS});
    clock.lose(1'000 * MS);
    pacer.reach(800 * MS);
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0], "running 0.400 s behind real time at 0.100000 s; catching up");
}

TEST(Pacer, LatenessWithinItsMarginIsNotTold) {
    FakeClock clock;
    std::vector<std::string> warnings;
    tools::Pacer pacer(clock, 1.0, [&](const std::string& text) { warnings.push_back(text); });
    pacer.reach(0);
    clock.lose(tools::Pacer::LATE + 10 * MS);
    pacer.reach(10 * MS);
    EXPECT_TRUE(warnings.empty());
    clock.lose(1);
    pacer.reach(10 * MS);
    EXPECT_EQ(warnings.size(), 1U);
}

} // namespace
