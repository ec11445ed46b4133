#include "emu/thumb_classes.h"

namespace emu::thumb {

// Only LDR, STR, LDRH, STRH and their variants may access off alignment.
bool needs_word_alignment(uint16_t first, uint16_t second) {
    const bool multiple = (first & 0xF000U) == 0xC000U || (first & 0xF600U) == 0xB400U;
    const bool wide_multiple_dual_exclusive = (first & 0xFE00U) == 0xE800U;
    const bool coprocessor = (first & 0xEE00U) == 0xEC00U;
    const bool one_register_push = first == 0xF84DU && (second & 0x0FFFU) == 0x0D04U;
    const bool one_register_pop = first == 0xF85DU && (second & 0x0FFFU) == 0x0B04U;
    return multiple || wide_multiple_dual_exclusive || coprocessor || one_register_push ||
           one_register_pop;
}

bool may_unmask(uint16_t first) {
    return (first & 0xFFF8U) == 0xB660U || (first & 0xFFF0U) == 0xF380U;
}

int divisor_register(uint16_t first, uint16_t second) {
    if ((first & 0xFFD0U) != 0xFB90U || (second & 0xF0F0U) != 0xF0F0U) {
        return -1;
    }
    return static_cast<int>(second & 0xFU);
}

int word_access_base(uint16_t first, uint16_t second) {
    if (!needs_word_alignment(first, second)) {
        return -1;
    }
    if ((first & 0xF000U) == 0xC000U) { // 16-bit LDM, STM
        return static_cast<int>((first >> 8U) & 7U);
    }
    if ((first & 0xF600U) == 0xB400U) { // 16-bit PUSH, POP
        return 13;
    }
    const auto n = static_cast<int>(first & 0xFU); // the 32-bit forms name it first
    return n == 15 ? -1 : n;
}

bool is_fp_instruction(uint16_t first, uint16_t second) {
    return (first & 0xEC00U) == 0xEC00U && (first & 0x1000U) == 0 && ((second >> 9U) & 7U) == 5U;
}

bool is_fixed_to_float(uint16_t first, uint16_t second) {
    return (first & 0xFFBEU) == 0xEEBAU && (second & 0x0F50U) == 0x0A40U;
}

bool is_exclusive(uint16_t first, uint16_t second) {
    const bool word = (first & 0xFFE0U) == 0xE840U;
    const bool narrow = (first & 0xFFE0U) == 0xE8C0U && ((second >> 4U) & 0xEU) == 0x4U;
    return word || narrow;
}

bool is_udf(uint16_t first, uint16_t second) {
    return (first & 0xFF00U) == 0xDE00U ||
           ((first & 0xFFF0U) == 0xF7F0U && (second & 0xF000U) == 0xA000U);
}

std::optional<StoreExclusive> store_exclusive(uint16_t first, uint16_t second) {
    const auto base = static_cast<int>(first & 0xFU);
    if ((first & 0xFFF0U) == 0xE840U) { // STREX Rd, Rt, [Rn, #imm8 * 4]
        return StoreExclusive{base, static_cast<int>((second >> 8U) & 0xFU), (second & 0xFFU) * 4U,
                              4};
    }
    if ((first & 0xFFF0U) == 0xE8C0U && ((second >> 4U) & 0xEU) == 0x4U) { // STREXB, STREXH
        return StoreExclusive{base, static_cast<int>(second & 0xFU), 0,
                              (second & 0x10U) != 0 ? 2U : 1U};
    }
    return std::nullopt;
}

} // namespace emu::thumb
