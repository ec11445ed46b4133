#include <trace/decimal.h>

#include <array>
#include <charconv>
#include <cstring>

namespace trace {
namespace {

constexpr std::size_t GROUP_DIGITS = 4;
constexpr uint32_t GROUP_SPAN = 10'000;

// "0000", "0001", ... "9999", four characters each.
constexpr std::array<char, GROUP_DIGITS* GROUP_SPAN> GROUPS = [] {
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

} // namespace

const char* four_digits(uint32_t group) {
    return &GROUPS[GROUP_DIGITS * group];
}

// The leading group without its zeros, then every other group whole.
char* write_decimal(char* out, uint64_t value) {
    std::array<uint32_t, (MOST_DECIMAL_DIGITS + GROUP_DIGITS - 1) / GROUP_DIGITS> groups{};
    std::size_t count = 0;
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
