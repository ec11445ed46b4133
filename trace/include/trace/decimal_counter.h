// A count kept as decimal text and moved on by adding to it: a writer of increasing timestamps
// changes the last digit or two per step instead of formatting the whole number each time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace trace {

class DecimalCounter {
  public:
    DecimalCounter() { digits_.back() = '0'; }

    [[nodiscard]] uint64_t value() const { return value_; }
    [[nodiscard]] std::string_view text() const {
        return {digits_.data() + first_, digits_.size() - first_};
    }
    // Any value; moving forward by a small step is the cheap case.
    void set(uint64_t value);

  private:
    void add(uint64_t step);
    void format(uint64_t value);

    std::array<char, 20> digits_{}; // right-aligned: text() is digits_[first_..]
    std::size_t first_ = digits_.size() - 1;
    uint64_t value_ = 0;
};

} // namespace trace
