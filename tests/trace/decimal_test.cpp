// Numbers written from the table of four-digit groups must read as the number formatted afresh:
// at the edges of a group, with inner groups of zeros, and up to the largest.
#include <trace/decimal.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace trace {
namespace {

TEST(WriteDecimal, ReadsAsTheNumber) {
    for (const uint64_t value :
         {uint64_t{0}, uint64_t{7}, uint64_t{9'999}, uint64_t{10'000}, uint64_t{10'001},
          uint64_t{100'000'007}, uint64_t{5'063'040'000}, uint64_t{3'600'000'000'000},
          std::numeric_limits<uint64_t>::max()}) {
        std::array<char, MOST_DECIMAL_DIGITS> text{};
        char* end = write_decimal(text.data(), value);
        EXPECT_EQ(std::string(text.data(), end), std::to_string(value));
    }
}

} // namespace
} // namespace trace
