// What the decoders of Thumb code share: fields of an encoding, the condition flags (the sum that
// sets them for adds, subtracts and compares, and the conditions read from them) and the offset of
// a BL.
#pragma once

#include <cstdint>

namespace emu::thumb {

inline constexpr uint32_t FLAG_N = 1U << 31;
inline constexpr uint32_t FLAG_Z = 1U << 30;
inline constexpr uint32_t FLAG_C = 1U << 29;
inline constexpr uint32_t FLAG_V = 1U << 28;
inline constexpr uint32_t FLAGS = FLAG_N | FLAG_Z | FLAG_C | FLAG_V;

// The `count` bits of `insn` from bit `low` up.
constexpr uint32_t bits(uint32_t insn, unsigned low, unsigned count) {
    return (insn >> low) & ((1U << count) - 1U);
}

// `value`, `width` bits wide, sign-extended to 32 bits.
constexpr uint32_t sign_extend(uint32_t value, unsigned width) {
    const uint32_t sign = 1U << (width - 1U);
    return (value ^ sign) - sign;
}

struct Sum {
    uint32_t result;
    uint32_t flags; // N Z C V in bits 31-28
};

// x + y + carry; a subtract is x + ~y + 1.
constexpr Sum add_with_carry(uint32_t x, uint32_t y, bool carry) {
    const uint64_t unsigned_sum = uint64_t{x} + y + (carry ? 1U : 0U);
    const int64_t signed_sum =
        int64_t{static_cast<int32_t>(x)} + static_cast<int32_t>(y) + (carry ? 1 : 0);
    const auto result = static_cast<uint32_t>(unsigned_sum);
    uint32_t flags = result & FLAG_N;
    flags |= result == 0 ? FLAG_Z : 0U;
    flags |= unsigned_sum != result ? FLAG_C : 0U;
    flags |= signed_sum != static_cast<int32_t>(result) ? FLAG_V : 0U;
    return {result, flags};
}

// Whether condition `cond` (0-13, EQ to LE) holds for the flags in `xpsr`.
constexpr bool condition_holds(uint32_t cond, uint32_t xpsr) {
    const bool n = (xpsr & FLAG_N) != 0;
    const bool z = (xpsr & FLAG_Z) != 0;
    const bool c = (xpsr & FLAG_C) != 0;
    const bool v = (xpsr & FLAG_V) != 0;
    bool holds = false;
    switch (cond >> 1U) {
    case 0:
        holds = z;
        break;
    case 1:
        holds = c;
        break;
    case 2:
        holds = n;
        break;
    case 3:
        holds = v;
        break;
    case 4:
        holds = c && !z;
        break;
    case 5:
        holds = n == v;
        break;
    default:
        holds = !z && n == v;
        break;
    }
    return (cond & 1U) != 0 ? !holds : holds;
}

// How many instructions the IT instruction `first` opens a block of (1-4; AL included, whose
// instructions all run); 0 for another instruction.
constexpr unsigned it_block_size(uint32_t first) {
    const uint32_t mask = first & 0xFU;
    if ((first & 0xFF00U) != 0xBF00U || mask == 0) {
        return 0;
    }
    unsigned size = 4;
    for (uint32_t low = mask; (low & 1U) == 0; low >>= 1U) {
        --size;
    }
    return size;
}

// Whether the instruction that xPSR's IT state makes conditional passes its condition (true
// outside an IT block and for AL).
constexpr bool it_condition_passes(uint32_t xpsr) {
    const uint32_t state = (bits(xpsr, 10, 6) << 2U) | bits(xpsr, 25, 2);
    const uint32_t cond = state >> 4U;
    return (state & 0xFU) == 0 || cond >= 14 || condition_holds(cond, xpsr);
}

// BL (T1): true for the two halfwords of one, with the offset from its PC + 4.
constexpr bool branch_with_link(uint32_t first, uint32_t second, uint32_t& offset) {
    if ((first & 0xF800U) != 0xF000U || (second & 0xD000U) != 0xD000U) {
        return false;
    }
    const uint32_t s = bits(first, 10, 1);
    const uint32_t i1 = 1U ^ (bits(second, 13, 1) ^ s);
    const uint32_t i2 = 1U ^ (bits(second, 11, 1) ^ s);
    offset = sign_extend((s << 24U) | (i1 << 23U) | (i2 << 22U) | (bits(first, 0, 10) << 12U) |
                             (bits(second, 0, 11) << 1U),
                         25);
    return true;
}

} // namespace emu::thumb
