// One decoder of the Thumb instructions that the interpreter and the tracer execute: a table of
// encodings (mask, match, operation, field layout), as the architecture manual lists them, turning
// an instruction into a record of its operation and operands. An encoding the table does not list,
// or one the architecture calls UNPREDICTABLE, decodes to Op::Undefined. Which operands an
// executor takes (SP, PC, a device register) is the executor's own rule.
#pragma once

#include <cstdint>

namespace emu::thumb {

enum class Op : uint8_t {
    Undefined,
    // Data processing: rd = rn <op> (rm, or imm); a compare writes nothing, a move reads no rn.
    And,
    Eor,
    Orr,
    Orn,
    Bic,
    Mvn,
    Mov,
    Tst,
    Teq,
    Add,
    Adc,
    Sub,
    Sbc,
    Rsb,
    Cmp,
    Cmn,
    // Shifts of rm by imm (LSL #0 is a move; LSR and ASR #0 shift by 32).
    Lsl,
    Lsr,
    Asr,
    // Extends of rm.
    Sxth,
    Sxtb,
    Uxth,
    Uxtb,
    // rd from or to rn + imm, `size` bytes.
    Load,
    Store,
    // Of `list` on SP.
    Push,
    Pop,
    B, // to PC + 4 + imm when `cond` holds
    Bl,
    Bx,   // to rm
    Cbz,  // to PC + 4 + imm when rn is zero
    Cbnz, // or not zero
    Nop,
    Wfi,
};

inline constexpr uint8_t NO_REG = 0xFF;
inline constexpr uint8_t REG_SP = 13;
inline constexpr uint8_t REG_LR = 14;
inline constexpr uint8_t REG_PC = 15;
inline constexpr uint8_t COND_ALWAYS = 14;

// The carry out of a logic operation with a modified immediate: kept, unless the immediate was
// rotated, which sets it to the immediate's bit 31.
enum class Carry : uint8_t { Keep, Clear, Set };

// A load's or store's address: rn + imm (Offset), the same written back to rn (PreIndexed), or rn
// with rn + imm written back (PostIndexed).
enum class Index : uint8_t { Offset, PreIndexed, PostIndexed };

struct Insn {
    Op op = Op::Undefined;
    uint8_t length = 2;  // bytes
    uint8_t rd = NO_REG; // the register written (a load's or store's Rt)
    uint8_t rn = NO_REG; // the first operand, or the base (PC: Align(PC + 4, 4))
    uint8_t rm = NO_REG; // the second operand; NO_REG for imm
    uint8_t cond = COND_ALWAYS;
    uint8_t size = 0; // of a load or store, in bytes
    bool sets_flags = false;
    bool signs = false; // a load that sign-extends
    Carry carry = Carry::Keep;
    Index index = Index::Offset;
    uint16_t list = 0; // PUSH and POP: bit n for r<n> (14: LR, 15: PC)
    uint32_t imm = 0;  // an operand, a shift, an offset (two's complement), a branch's offset

    bool operator==(const Insn&) const = default;
};

// True for the first halfword of a 32-bit instruction.
constexpr bool is_wide(uint32_t first) {
    return (first >> 11U) >= 0x1DU;
}

// The instruction whose halfwords are `first` and (for a 32-bit one) `second`.
[[nodiscard]] Insn decode(uint32_t first, uint32_t second);

} // namespace emu::thumb
