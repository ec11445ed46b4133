#include <trace/decimal_counter.h>

#include <charconv>
#include <cstring>

namespace trace {
namespace {

constexpr std::size_t LOW_DIGITS = 4;

// "0000", "0001", ... "9999": the last four digits of every count, four characters each.
constexpr std::array<char, LOW_DIGITS* 10'000> FOUR_DIGITS = [] {
    std::array<char, LOW_DIGITS * 10'000> digits{};
    for (std::size_t n = 0; n < 10'000; ++n) {
        std::size_t rest = n;
        for (std::size_t d = LOW_DIGITS; d > 0; --d) {
            digits.at(LOW_DIGITS * n + d - 1) = static_cast<char>('0' + rest % 10U);
            rest /= 10U;
        }
    }
    return digits;
}();

} // namespace

void DecimalCounter::split(uint64_t value) {
    const uint64_t high = value / LOW_SPAN;
    high_size_ = 0;
    if (high != 0) {
        const auto result = std::to_chars(high_.begin(), high_.end(), high);
        high_size_ = static_cast<std::size_t>(result.ptr - high_.begin());
    }
    low_ = static_cast<uint32_t>(value % LOW_SPAN);
}

// The leading digits are copied whole, a fixed-size copy, and the last four from the table.
char* DecimalCounter::write(char* out) const {
    if (high_size_ == 0) {
        return std::to_chars(out, out + MOST_WRITTEN, low_).ptr;
    }
    std::memcpy(out, high_.data(), high_.size());
    char* low = out + high_size_;
    std::memcpy(low, &FOUR_DIGITS[LOW_DIGITS * low_], LOW_DIGITS);
    return low + LOW_DIGITS;
}

} // namespace trace
