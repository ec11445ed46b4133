// A count written in decimal, cheap to move forward by small steps: a writer of increasing
// timestamps keeps all but the last four digits as text, changed only when a step carries into
// them, and writes the last four from a table of every four-digit ending.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <trace/decimal.h>

namespace trace {

class DecimalCounter {
  public:
    // The most bytes write() stores (some beyond the text, which the next write overwrites).
    static constexpr std::size_t MOST_WRITTEN = 28;

    [[nodiscard]] uint64_t value() const { return value_; }
    // Any value; moving forward by a small step is the cheap case.
    void set(uint64_t value) {
        if (value >= value_ && value - value_ < LOW_SPAN - low_) {
            low_ += static_cast<uint32_t>(value - value_);
        } else {
            split(value);
        }
        value_ = value;
    }
    // Writes the number at `out`, without leading zeros; the end of its text. The leading digits
    // are copied whole, a fixed-size copy, and the last four from the table.
    char* write(char* out) const {
        if (high_size_ == 0) {
            return write_short(out);
        }
        std::memcpy(out, high_.data(), high_.size());
        char* low = out + high_size_;
        std::memcpy(low, four_digits(low_), GROUP_DIGITS);
        return low + GROUP_DIGITS;
    }

  private:
    static constexpr uint32_t LOW_SPAN = GROUP_SPAN; // the last four digits, kept as a number

    void split(uint64_t value);
    char* write_short(char* out) const; // a value below LOW_SPAN

    std::array<char, 24> high_{}; // the digits of value_ / LOW_SPAN (none for 0), then padding
    std::size_t high_size_ = 0;
    uint32_t low_ = 0; // value_ % LOW_SPAN
    uint64_t value_ = 0;
};

} // namespace trace
