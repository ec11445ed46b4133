// Unsigned numbers in decimal from a table of every group of four digits: a table copy per
// four digits instead of a division per digit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace trace {

// The most bytes write_decimal() writes.
inline constexpr std::size_t MOST_DECIMAL_DIGITS = 20;

// The four digits of `group` (below 10,000), with leading zeros.
const char* four_digits(uint32_t group);
// Writes `value` at `out` without leading zeros; the end of its text.
char* write_decimal(char* out, uint64_t value);

} // namespace trace
