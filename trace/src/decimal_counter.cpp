#include <trace/decimal_counter.h>

#include <charconv>
#include <cstring>

namespace trace {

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
    std::memcpy(low, four_digits(low_), GROUP_DIGITS);
    return low + GROUP_DIGITS;
}

} // namespace trace
