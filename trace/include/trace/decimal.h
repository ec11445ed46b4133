// Unsigned numbers in decimal from a table of every group of four digits: a table copy per
// four digits instead of a division per digit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace trace {

// The most bytes write_decimal() writes.
inline constexpr std::size_t MOST_DECIMAL_DIGITS = 20;
inline constexpr std::size_t GROUP_DIGITS = 4;
inline constexpr uint32_t GROUP_SPAN = 10'000;

// "0000", "0001", ... "9999", four characters each.
inline constexpr std::array<char, GROUP_DIGITS* GROUP_SPAN> DECIMAL_GROUPS = [] {
    std::array<char, GROUP_DIGITS * GROUP_SPAN> digits{};
    for (std::size_t n = 0; n < GROUP_SPAN; ++n) {
        std::size_t rest = n;
        for (std::size_t d = GROUP_DIGITS; d > 0; --d) {
            digits.at(GROUP_DIGITS * n + d - 1) = static_cast<char>('0' + rest % 10U);
            rest /= 10U;
        }
    }
    return digits;
}();

// The four digits of `group` (below 10,000), with leading zeros.
inline const char* four_digits(uint32_t group) {
    return &DECIMAL_GROUPS[GROUP_DIGITS * group];
}
// Writes `value` at `out` without leading zeros; the end of its text.
char* write_decimal(char* out, uint64_t value);

} // namespace trace
