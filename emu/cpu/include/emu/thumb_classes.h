// The classes of Thumb instructions that the core's hook must tell apart as each instruction
// comes (which it cannot leave to the engine): those that can lower the execution priority, the
// divides, the loads and stores that need a word-aligned address, FP instructions, VCVT from
// fixed point, the exclusives, UDF. Each takes the instruction's first and second halfword.
#pragma once

#include <cstdint>
#include <optional>

namespace emu::thumb {

// CPSIE i/f, or MSR to a special register (PRIMASK, BASEPRI, FAULTMASK, ...).
[[nodiscard]] bool may_unmask(uint16_t first);
// SDIV or UDIV (T1): the divisor register, or -1 for any other instruction.
[[nodiscard]] int divisor_register(uint16_t first, uint16_t second);
// LDM, STM, PUSH and POP (with their one-register 32-bit forms), LDRD, STRD, LDREX, STREX and the
// coprocessor (FP) loads and stores: they need a word-aligned address whatever CCR says.
[[nodiscard]] bool needs_word_alignment(uint16_t first, uint16_t second);
// For those, the register their address is reckoned from (that register plus a multiple of 4);
// -1 for any other instruction and for the PC-relative forms, which are never off a word.
[[nodiscard]] int word_access_base(uint16_t first, uint16_t second);
// Coprocessor 10 or 11 (data processing, moves to and from the core registers, VMRS and VMSR,
// loads and stores), which CPACR gates.
[[nodiscard]] bool is_fp_instruction(uint16_t first, uint16_t second);
// VCVT from fixed point to single precision (op 0, sf 0), which rounds to nearest whatever
// FPSCR.RMode says.
[[nodiscard]] bool is_fixed_to_float(uint16_t first, uint16_t second);
// LDREX, LDREXB, LDREXH, STREX, STREXB, STREXH.
[[nodiscard]] bool is_exclusive(uint16_t first, uint16_t second);
[[nodiscard]] bool is_udf(uint16_t first, uint16_t second);

// A STREX, STREXB or STREXH: its registers and the bytes it stores.
struct StoreExclusive {
    int base;
    int status;
    uint32_t offset;
    uint32_t size;
    uint32_t address = 0;
};
[[nodiscard]] std::optional<StoreExclusive> store_exclusive(uint16_t first, uint16_t second);

} // namespace emu::thumb
