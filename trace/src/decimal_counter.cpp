#include <trace/decimal_counter.h>

namespace trace {
namespace {

// Steps below this add digit by digit; a larger or backward one formats the number again.
constexpr uint64_t SMALL_STEP = 1'000'000;

} // namespace

void DecimalCounter::set(uint64_t value) {
    if (value >= value_ && value - value_ < SMALL_STEP) {
        add(value - value_);
    } else {
        format(value);
    }
    value_ = value;
}

void DecimalCounter::add(uint64_t step) {
    std::size_t i = digits_.size();
    for (uint64_t carry = step; carry != 0;) {
        --i;
        if (i < first_) {
            digits_[i] = '0';
            first_ = i;
        }
        const uint64_t sum = static_cast<uint64_t>(digits_[i] - '0') + carry;
        digits_[i] = static_cast<char>('0' + sum % 10U);
        carry = sum / 10U;
    }
}

void DecimalCounter::format(uint64_t value) {
    std::size_t i = digits_.size();
    do {
        --i;
        digits_.at(i) = static_cast<char>('0' + value % 10U);
        value /= 10U;
    } while (value != 0);
    first_ = i;
}

} // namespace trace
