// The timestamps of the waveform come from a counter that keeps most of its decimal text: every
// value it is set to must read exactly as the number formatted afresh, across carries, new digits,
// steps back and long jumps.
#include <trace/decimal_counter.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace trace {
namespace {

std::string text_of(const DecimalCounter& counter) {
    std::array<char, DecimalCounter::MOST_WRITTEN> text{};
    char* end = counter.write(text.data());
    return {text.data(), end};
}

TEST(DecimalCounter, ReadsAsTheNumberAfterEveryStep) {
    const std::vector<uint64_t> values{0,
                                       0,
                                       7,
                                       9,
                                       10,
                                       99,
                                       100,
                                       999'999,
                                       1'000'000,
                                       1'000'025,
                                       1'999'999,
                                       2'000'000,
                                       36'000'000'000,
                                       36'000'000'025,
                                       35'999'999'999,
                                       36'000'000'000,
                                       1,
                                       0,
                                       9'223'372'036'854'775'806,
                                       9'223'372'036'854'775'807};
    DecimalCounter counter;
    EXPECT_EQ(text_of(counter), "0");
    for (const uint64_t v : values) {
        counter.set(v);
        EXPECT_EQ(text_of(counter), std::to_string(v)) << "after set(" << v << ")";
        EXPECT_EQ(counter.value(), v);
    }
}

// Small steps one after another, as the waveform takes them, through every carry up to a new
// digit.
TEST(DecimalCounter, SmallStepsCarryIntoNewDigits) {
    DecimalCounter counter;
    for (uint64_t v = 0; v <= 200'000; v += 25) {
        counter.set(v);
        ASSERT_EQ(text_of(counter), std::to_string(v));
    }
}

} // namespace
} // namespace trace
