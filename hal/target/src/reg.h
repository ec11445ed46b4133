// Register fields and the read-modify-write helpers of every register block.
#pragma once

#include "chip_field.h"

#include <cstdint>

namespace reg {

using Field = chip::Field;
using chip::bit;

template <typename R> [[gnu::always_inline]] inline uint32_t read(const volatile R& r, Field f) {
    return f.get(static_cast<uint32_t>(r));
}

template <typename R> [[gnu::always_inline]] inline bool is_set(const volatile R& r, Field f) {
    return read(r, f) != 0U;
}

// Clears the bits of clear_mask and sets those of set_mask in one write.
template <typename R>
[[gnu::always_inline]] inline void modify(volatile R& r, uint32_t clear_mask, uint32_t set_mask) {
    r = static_cast<R>((static_cast<uint32_t>(r) & ~clear_mask) | set_mask);
}

template <typename R> [[gnu::always_inline]] inline void write(volatile R& r, Field f, uint32_t v) {
    modify(r, f.mask(), f.val(v));
}

template <typename R> [[gnu::always_inline]] inline void set(volatile R& r, Field f) {
    modify(r, 0U, f.mask());
}

template <typename R> [[gnu::always_inline]] inline void clear(volatile R& r, Field f) {
    modify(r, f.mask(), 0U);
}

} // namespace reg
