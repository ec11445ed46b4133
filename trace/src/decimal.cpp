/*
 * Splits a value into groups of digits, lowest first, then writes them out from the highest down.
 */
#include <trace/decimal.h>

#include <array>
#include <charconv>
#include <cstring>

namespace trace {

// The leading group without its zeros, then every other group whole.
char* write_decimal(char* out, uint64_t value) {
    std::array<uint32_t, (MOST_DECIMAL_DIGITS + GROUP_DIGITS - 1) / GROUP_DIGITS> groups{};
    std::size_t count = 0;
    // The body runs once even for zero, so groups.at(count - 1) exists and 0 comes out as a single
    // digit.
    do {
        groups.at(count++) = static_cast<uint32_t>(value % GROUP_SPAN);
        value /= GROUP_SPAN;
    } while (value != 0);
    char* end = std::to_chars(out, out + GROUP_DIGITS, groups.at(count - 1)).ptr;
    for (std::size_t n = count - 1; n > 0; --n) {
        std::memcpy(end, four_digits(groups.at(n - 1)), GROUP_DIGITS);
        end += GROUP_DIGITS;
    }
    return end;
}

} // namespace trace
