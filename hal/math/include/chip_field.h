// A field of a register: its position and its width as an unshifted mask, named as the
// reference manual names it. The one field type of the HAL's registers and the emulator's models.
#pragma once

#include <cstdint>

namespace chip {

struct Field {
    uint32_t shift;
    uint32_t width_mask;

    [[nodiscard]] constexpr uint32_t mask() const { return width_mask << shift; }
    [[nodiscard]] constexpr uint32_t val(uint32_t value) const {
        return (value & width_mask) << shift;
    }
    [[nodiscard]] constexpr uint32_t get(uint32_t reg) const { return (reg >> shift) & width_mask; }
    [[nodiscard]] constexpr bool is_set(uint32_t reg) const { return (reg & mask()) != 0; }
    // `reg` with this field replaced by `value`.
    [[nodiscard]] constexpr uint32_t with(uint32_t reg, uint32_t value) const {
        return (reg & ~mask()) | val(value);
    }
};

// A one-bit field.
constexpr Field bit(uint32_t pos) {
    return {pos, 1U};
}

} // namespace chip
