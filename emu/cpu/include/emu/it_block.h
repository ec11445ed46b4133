// The IT block the core is in. The engine gives an instruction whose IT condition fails no hook
// (and so no cycle), and it honours a stop asked for inside a block only after the block; so the
// core follows each block from its IT instruction: it counts what the engine passes over, and it
// has the engine stop precisely (at a start's end address) before an instruction of the block
// that it must look at.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace emu {

class ItBlock {
  public:
    // The IT instruction at `pc` opens a block of `size` instructions, `length(address)` giving
    // each one's length in bytes.
    // Opens the block of the IT instruction at `pc` again when it was the last one laid out (a
    // loop opens the same block every round); false when it must be laid out anew.
    bool reopen(uint32_t pc) {
        if (pc != opened_at_ || laid_out_ == 0) {
            return false;
        }
        size_ = laid_out_;
        return true;
    }
    // `length(address)` gives each instruction's length in bytes, `classify(address, length)`
    // its code class (code_classes.h).
    template <typename Length, typename Classify>
    void open(uint32_t pc, unsigned size, Length length, Classify classify) {
        opened_at_ = pc;
        laid_out_ = size;
        size_ = size;
        classes_ = 0;
        uint32_t at = pc + 2U;
        for (unsigned n = 0; n < size; ++n) {
            at_.at(n) = at;
            const uint32_t bytes = length(at);
            classes_ |= classify(at, bytes);
            at += bytes;
        }
        end_ = at;
    }
    void close() { size_ = 0; }
    // The code changed: no layout is kept.
    void forget() {
        close();
        laid_out_ = 0;
    }

    // Whether `pc` is an instruction of the open block.
    [[nodiscard]] bool inside(uint32_t pc) const { return size_ != 0 && pc >= at_[0] && pc < end_; }
    // The index of the block's instruction at `pc`, if it is one.
    [[nodiscard]] std::optional<unsigned> index(uint32_t pc) const {
        for (unsigned n = 0; n < size_; ++n) {
            if (at_.at(n) == pc) {
                return n;
            }
        }
        return std::nullopt;
    }
    // Whether the open block is the one of the IT instruction at `pc`.
    [[nodiscard]] bool opened_by(uint32_t pc) const { return size_ != 0 && at_[0] == pc + 2U; }
    [[nodiscard]] unsigned size() const { return size_; }
    // The code classes of the block's instructions, together.
    [[nodiscard]] uint16_t classes() const { return classes_; }
    [[nodiscard]] uint32_t at(unsigned n) const { return at_.at(n); }
    [[nodiscard]] uint32_t length(unsigned n) const {
        return (n + 1 < size_ ? at_.at(n + 1) : end_) - at_.at(n);
    }

    // The core reached `pc`, the instruction after the last one it ran being `from`: calls
    // `skipped(address)` for each instruction of the block in between (the engine passed over
    // them) and returns how many there were. Reaching the block's end closes it.
    template <typename Skipped> unsigned passed_over(uint32_t from, uint32_t pc, Skipped skipped) {
        if (!inside(from) || pc <= from || pc > end_) {
            return 0;
        }
        unsigned count = 0;
        for (unsigned n = 0; n < size_; ++n) {
            if (at_.at(n) >= from && at_.at(n) < pc) {
                skipped(at_.at(n));
                ++count;
            }
        }
        if (pc == end_) {
            close();
        }
        return count;
    }

  private:
    std::array<uint32_t, 4> at_{};
    unsigned size_ = 0;
    uint32_t end_ = 0;
    uint32_t opened_at_ = 0;
    unsigned laid_out_ = 0;
    uint16_t classes_ = 0;
};

} // namespace emu
