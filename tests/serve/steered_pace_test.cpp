// The pace of a served run on a fake wall clock: real time, then ten times as fast from the
// moment the speed changes (the wall clock taken afresh there), no waiting at full speed, and the
// run's end requested once a restart is asked for or a signal came while no page watched.
#include "serve/steered_pace.h"
#include "serve/steering.h"
#include "support/fake_wall_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

namespace {

constexpr trace::Nanoseconds MS = 1'000'000;
constexpr trace::Nanoseconds START = 7'000 * MS;

// The wall clock the tests move by hand.
class FakeClock final : public support::FakeWallClock {
  public:
    FakeClock() : FakeWallClock(START) {}
};

struct Served {
    volatile std::sig_atomic_t interrupt = 0;
    serve::Steering steering{interrupt};
    FakeClock clock;
    serve::SteeredPace pace{steering, clock, [](const std::string& /*text*/) {}};
};

TEST(SteeredPace, FollowsTheSpeedAskedForFromWhenItIsAsked) {
    Served served;
    ASSERT_TRUE(served.steering.page_joined());
    served.pace.reach(0);
    served.pace.reach(1'000 * MS); // real time: a second later
    served.steering.set_speed(serve::Speed::TenTimes);
    served.pace.reach(2'000 * MS); // the wall clock taken afresh here
    served.pace.reach(3'000 * MS); // a tenth of a second later
    served.steering.set_speed(serve::Speed::Max);
    served.pace.reach(60'000 * MS);
    EXPECT_EQ(served.clock.sleeps,
              (std::vector<trace::Nanoseconds>{START + 1'000 * MS, START + 1'100 * MS}));
    EXPECT_EQ(served.steering.state().time, 60'000 * MS);
    EXPECT_EQ(served.pace.end_request(), 0);
}

TEST(SteeredPace, ARestartEndsTheRunWhereItIs) {
    Served served;
    ASSERT_TRUE(served.steering.page_joined());
    served.pace.reach(5 * MS);
    served.steering.restart();
    served.pace.reach(6 * MS);
    EXPECT_NE(served.pace.end_request(), 0);
    EXPECT_TRUE(served.steering.take_restart());
    EXPECT_FALSE(served.steering.take_restart());
}

TEST(SteeredPace, ASignalEndsTheWaitForAPage) {
    Served served;
    served.interrupt = SIGINT; // no page: the run would wait for one
    served.pace.reach(5 * MS);
    EXPECT_NE(served.pace.end_request(), 0);
    EXPECT_TRUE(served.clock.sleeps.empty());
}

// What the run wrote goes out before each wait: for the wall clock, and while the run is held.
TEST(SteeredPace, StreamsOutBeforeEachWait) {
    Served served;
    int streamed = 0;
    served.pace.before_waits([&served, &streamed] {
        if (++streamed == 2) {
            served.interrupt = SIGINT; // the held run's wait would not end otherwise
        }
    });
    ASSERT_TRUE(served.steering.page_joined());
    served.pace.reach(0);
    served.pace.reach(1'000 * MS); // a second's wait for the wall clock
    EXPECT_EQ(streamed, 1);
    served.steering.pause();
    served.pace.reach(1'500 * MS); // held by the pause
    EXPECT_EQ(streamed, 2);
    EXPECT_NE(served.pace.end_request(), 0);
}

TEST(Steering, TheLastPageToLeaveTakesItsMotionWithIt) {
    volatile std::sig_atomic_t interrupt = 0;
    serve::Steering steering(interrupt);
    ASSERT_TRUE(steering.page_joined());
    ASSERT_TRUE(steering.page_joined());
    const serve::Motion turn{.rates = {.x = 0.0, .y = 0.0, .z = 100.0}};
    steering.set_motion(turn);
    steering.page_left();
    EXPECT_EQ(steering.motion(), turn);
    steering.page_left();
    EXPECT_EQ(steering.motion(), serve::Motion{});
}

TEST(Steering, TakesNoMorePagesThanMayWatch) {
    volatile std::sig_atomic_t interrupt = 0;
    serve::Steering steering(interrupt);
    for (unsigned n = 0; n < serve::Steering::MAX_PAGES; ++n) {
        ASSERT_TRUE(steering.page_joined());
    }
    EXPECT_FALSE(steering.page_joined());
    steering.page_left();
    EXPECT_TRUE(steering.page_joined());
}

} // namespace
