/*
 * Splits a value by LOW_SPAN into high digits kept as text and a numeric rest.
 */
#include <trace/decimal_counter.h>

#include <charconv>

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

// Gives the whole value only while high_size_ is 0, since just low_ is written.
char* DecimalCounter::write_short(char* out) const {
    return std::to_chars(out, out + MOST_WRITTEN, low_).ptr;
}

} // namespace trace
