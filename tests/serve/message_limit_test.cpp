// The message limit on a fake wall clock: a burst beyond the limit in one second is refused past
// the limit, and a message is taken again once the oldest counted is a second old.
#include "serve/message_limit.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

constexpr trace::Nanoseconds MS = 1'000'000;

class FakeClock final : public tools::WallClock {
  public:
    trace::Nanoseconds now() override { return wall; }
    void sleep_until(trace::Nanoseconds time) override { wall = time; }

    trace::Nanoseconds wall = 0;
};

TEST(MessageLimit, RefusesBeyondTheLimitInASecond) {
    FakeClock clock;
    serve::MessageLimit limit(clock);
    std::size_t taken = 0;
    for (std::size_t n = 0; n < 2 * serve::MessageLimit::LIMIT; ++n) {
        clock.wall = static_cast<trace::Nanoseconds>(n) * MS; // 200 messages in 0.2 s
        if (limit.admit()) {
            ++taken;
        }
    }
    EXPECT_EQ(taken, serve::MessageLimit::LIMIT);
}

TEST(MessageLimit, TakesAgainOnceTheOldestIsASecondOld) {
    FakeClock clock;
    serve::MessageLimit limit(clock);
    for (std::size_t n = 0; n < serve::MessageLimit::LIMIT; ++n) {
        clock.wall = static_cast<trace::Nanoseconds>(n) * MS;
        ASSERT_TRUE(limit.admit());
    }
    clock.wall = serve::MessageLimit::WINDOW - 1;
    EXPECT_FALSE(limit.admit());
    clock.wall = serve::MessageLimit::WINDOW; // the first is a second old
    EXPECT_TRUE(limit.admit());
    EXPECT_FALSE(limit.admit());
}

} // namespace
