// Interrupt priority arithmetic of the NVIC: a pre-emption priority and a sub-priority packed
// into the implemented bits of a priority byte under a priority grouping. Pure constexpr.
#pragma once

#include <cstdint>

namespace hal_math {

inline constexpr uint32_t NVIC_PRIORITY_BITS = 4U; // implemented in bits 7:4 of each byte

// Bits of pre-emption priority under PRIGROUP (0 to 7); the rest of the four are sub-priority.
constexpr uint32_t nvic_preempt_bits(uint32_t prigroup) {
    const uint32_t bits = 7U - (prigroup & 7U);
    return bits > NVIC_PRIORITY_BITS ? NVIC_PRIORITY_BITS : bits;
}

constexpr uint32_t nvic_sub_bits(uint32_t prigroup) {
    return NVIC_PRIORITY_BITS - nvic_preempt_bits(prigroup);
}

// The priority byte as the register holds it.
constexpr uint8_t nvic_priority_byte(uint32_t prigroup, uint32_t preempt, uint32_t sub) {
    const uint32_t sub_bits = nvic_sub_bits(prigroup);
    const uint32_t preempt_mask = (1U << nvic_preempt_bits(prigroup)) - 1U;
    const uint32_t sub_mask = (1U << sub_bits) - 1U;
    const uint32_t level = ((preempt & preempt_mask) << sub_bits) | (sub & sub_mask);
    return static_cast<uint8_t>(level << (8U - NVIC_PRIORITY_BITS));
}

static_assert(nvic_priority_byte(3U, 15U, 0U) == 0xF0U);
static_assert(nvic_priority_byte(3U, 0U, 0U) == 0x00U);

} // namespace hal_math
