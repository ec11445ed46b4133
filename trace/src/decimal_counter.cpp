#include <trace/decimal_counter.h>

#include <charconv>
#include <cstring>

namespace trace {
namespace {

constexpr std::size_t PAIR_SPAN = 100;

// "00", "01", ... "99": two digits per entry.
constexpr std::array<char, 2 * PAIR_SPAN> DIGIT_PAIRS = [] {
    std::array<char, 2 * PAIR_SPAN> pairs{};
    for (std::size_t n = 0; n < PAIR_SPAN; ++n) {
        pairs.at(2 * n) = static_cast<char>('0' + n / 10U);
        pairs.at(2 * n + 1) = static_cast<char>('0' + n % 10U);
    }
    return pairs;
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

// The leading digits are copied whole, a fixed-size copy, and the last four come as two pairs.
char* DecimalCounter::write(char* out) const {
    if (high_size_ == 0) {
        return std::to_chars(out, out + MOST_WRITTEN, low_).ptr;
    }
    std::memcpy(out, high_.data(), high_.size());
    char* low = out + high_size_;
    const std::size_t low_digits = low_;
    std::memcpy(low, &DIGIT_PAIRS[2 * (low_digits / PAIR_SPAN)], 2);
    std::memcpy(low + 2, &DIGIT_PAIRS[2 * (low_digits % PAIR_SPAN)], 2);
    return low + 4;
}

} // namespace trace
