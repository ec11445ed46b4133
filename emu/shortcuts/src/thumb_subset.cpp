#include "emu/thumb_subset.h"
#include "emu/thumb_bits.h"

#include <bit>

namespace emu {

namespace {

constexpr uint32_t IT_BITS = 0x0600FC00U;
constexpr uint32_t IPSR_BITS = 0x1FFU;
using thumb::add_with_carry;
using thumb::bits;
using thumb::condition_holds;
using thumb::FLAG_C;
using thumb::FLAG_N;
using thumb::FLAG_V;
using thumb::FLAG_Z;
using thumb::FLAGS;
using thumb::sign_extend;
using thumb::Sum;
// A branch to this range in handler mode is an exception return.
constexpr uint32_t EXC_RETURN_RANGE = 0xFF000000U;
constexpr unsigned SP = 13;
constexpr unsigned PC = 15;
constexpr uint16_t NOP = 0xBF00;
constexpr uint16_t WFI = 0xBF30;

using Effect = std::optional<SubsetEffect>;

uint32_t reg_value(const CoreRegisters& r, unsigned n) {
    if (n < r.r.size()) {
        return r.r.at(n);
    }
    return n == SP ? r.sp : r.lr;
}

// N and Z from a result; C and V as they were.
uint32_t logic_flags(uint32_t result, uint32_t xpsr) {
    return (result & FLAG_N) | (result == 0 ? FLAG_Z : 0U) | (xpsr & (FLAG_C | FLAG_V));
}

SubsetEffect writing(const CoreRegisters& r, unsigned reg, uint32_t value) {
    SubsetEffect e;
    e.reg = static_cast<int>(reg);
    e.value = value;
    e.next_pc = r.pc + 2U;
    return e;
}

SubsetEffect with_flags(SubsetEffect e, uint32_t flags) {
    e.sets_flags = true;
    e.flags = flags;
    return e;
}

SubsetEffect comparing(const CoreRegisters& r, uint32_t flags) {
    SubsetEffect e;
    e.next_pc = r.pc + 2U;
    return with_flags(e, flags);
}

// The result of a 32-bit data-processing instruction: written to `rd` unless it compares, with
// the flags if it sets them.
SubsetEffect data_result(const CoreRegisters& r, unsigned rd, Sum sum, bool sets, bool compare) {
    SubsetEffect e = compare ? SubsetEffect{} : writing(r, rd, sum.result);
    return sets ? with_flags(e, sum.flags) : e;
}

SubsetEffect add_or_subtract(const CoreRegisters& r, unsigned rd, uint32_t x, uint32_t y,
                             bool subtract) {
    const Sum s = subtract ? add_with_carry(x, ~y, true) : add_with_carry(x, y, false);
    return with_flags(writing(r, rd, s.result), s.flags);
}

// ADDS and SUBS with three registers or a 3-bit immediate.
Effect add_subtract_3(const CoreRegisters& r, uint16_t insn) {
    const uint32_t field = bits(insn, 6, 3);
    const uint32_t operand = bits(insn, 10, 1) != 0 ? field : r.r.at(field);
    return add_or_subtract(r, bits(insn, 0, 3), r.r.at(bits(insn, 3, 3)), operand,
                           bits(insn, 9, 1) != 0);
}

// MOVS, CMP, ADDS and SUBS with an 8-bit immediate.
Effect immediate_8(const CoreRegisters& r, uint16_t insn) {
    const unsigned rd = bits(insn, 8, 3);
    const uint32_t imm = bits(insn, 0, 8);
    switch (bits(insn, 11, 2)) {
    case 0:
        return with_flags(writing(r, rd, imm), logic_flags(imm, r.xpsr));
    case 1:
        return comparing(r, add_with_carry(r.r.at(rd), ~imm, true).flags);
    case 2:
        return add_or_subtract(r, rd, r.r.at(rd), imm, false);
    default:
        return add_or_subtract(r, rd, r.r.at(rd), imm, true);
    }
}

// LSLS, LSRS and ASRS by an immediate: N, Z and the last bit shifted out in C.
Effect shift_immediate(const CoreRegisters& r, uint16_t insn) {
    const uint32_t m = r.r.at(bits(insn, 3, 3));
    const uint32_t n = bits(insn, 6, 5);
    const uint32_t op = bits(insn, 11, 2);
    uint32_t result = m;
    bool carry = (r.xpsr & FLAG_C) != 0;
    if (op == 0 && n != 0) {
        result = m << n;
        carry = ((m >> (32U - n)) & 1U) != 0;
    } else if (op != 0) {
        const uint32_t amount = n == 0 ? 32U : n; // 0 encodes a shift by 32
        const bool negative = (m & FLAG_N) != 0;
        carry = ((m >> (amount - 1U)) & 1U) != 0;
        if (op == 1) {
            result = amount == 32U ? 0U : m >> amount;
        } else {
            result = amount == 32U ? (negative ? ~0U : 0U)
                                   : static_cast<uint32_t>(static_cast<int32_t>(m) >>
                                                           static_cast<int32_t>(amount));
        }
    }
    const uint32_t flags =
        (result & FLAG_N) | (result == 0 ? FLAG_Z : 0U) | (carry ? FLAG_C : 0U) | (r.xpsr & FLAG_V);
    return with_flags(writing(r, bits(insn, 0, 3), result), flags);
}

// AND, EOR, TST, CMP, CMN, ORR, BIC and MVN on two low registers.
Effect data_processing(const CoreRegisters& r, uint16_t insn) {
    const unsigned rdn = bits(insn, 0, 3);
    const uint32_t a = r.r.at(rdn);
    const uint32_t b = r.r.at(bits(insn, 3, 3));
    const auto logic = [&](uint32_t result) {
        return with_flags(writing(r, rdn, result), logic_flags(result, r.xpsr));
    };
    switch (bits(insn, 6, 4)) {
    case 0x0:
        return logic(a & b);
    case 0x1:
        return logic(a ^ b);
    case 0x8:
        return comparing(r, logic_flags(a & b, r.xpsr));
    case 0xA:
        return comparing(r, add_with_carry(a, ~b, true).flags);
    case 0xB:
        return comparing(r, add_with_carry(a, b, false).flags);
    case 0xC:
        return logic(a | b);
    case 0xE:
        return logic(a & ~b);
    case 0xF:
        return logic(~b);
    default:
        return std::nullopt;
    }
}

// A branch to `target` as BX and a POP of PC make it: an exception return for an EXC_RETURN
// value in handler mode; left to the engine for one in thread mode, or to an address without its
// Thumb bit.
Effect branch_to(const CoreRegisters& r, SubsetEffect e, uint32_t target) {
    e.next_pc = target & ~1U;
    if ((target & EXC_RETURN_RANGE) == EXC_RETURN_RANGE) {
        if ((r.xpsr & IPSR_BITS) == 0) {
            return std::nullopt;
        }
        e.kind = SubsetEffect::Kind::ExceptionReturn;
        e.value = target | 1U;
        return e;
    }
    if ((target & 1U) == 0) {
        return std::nullopt; // clears EPSR.T: a fault the engine takes
    }
    return e;
}

Effect branch_exchange(const CoreRegisters& r, unsigned rm) {
    return branch_to(r, SubsetEffect{}, reg_value(r, rm));
}

// ADD and MOV with any register but PC, and BX.
Effect high_registers(const CoreRegisters& r, uint16_t insn) {
    const unsigned rd = bits(insn, 0, 3) | (bits(insn, 7, 1) << 3U);
    const unsigned rm = bits(insn, 3, 4);
    const uint32_t op = bits(insn, 8, 2);
    if (op == 3) {
        return (insn & 0x87U) == 0 && rm != PC ? branch_exchange(r, rm) : std::nullopt;
    }
    if (rd == PC || rm == PC || op == 1) {
        return std::nullopt;
    }
    const uint32_t value = op == 0 ? reg_value(r, rd) + reg_value(r, rm) : reg_value(r, rm);
    if (rd == SP && (value & 3U) != 0) {
        return std::nullopt;
    }
    return writing(r, rd, value);
}

Effect load(const CoreRegisters& r, const SubsetMemory& m, unsigned rt, uint32_t address,
            unsigned size) {
    if ((address & (size - 1U)) != 0) {
        return std::nullopt;
    }
    if (uint32_t value = 0; m.load(address, size, value)) {
        return writing(r, rt, value);
    }
    if (!m.device(address)) {
        return std::nullopt;
    }
    SubsetEffect e = writing(r, rt, 0);
    e.device = true; // read as the instruction executes
    e.address = address;
    e.size = size;
    return e;
}

Effect store(const CoreRegisters& r, const SubsetMemory& m, unsigned rt, uint32_t address,
             unsigned size) {
    const bool device = m.device(address);
    if ((address & (size - 1U)) != 0 || (!device && !m.storable(address, size))) {
        return std::nullopt;
    }
    SubsetEffect e;
    e.next_pc = r.pc + 2U;
    e.stores = true;
    e.device = device;
    e.address = address;
    e.size = size;
    e.data = size == 4 ? r.r.at(rt) : r.r.at(rt) & ((1U << (8U * size)) - 1U);
    return e;
}

// LDR, STR, LDRB, STRB, LDRH and STRH at a register plus a 5-bit immediate offset.
Effect load_store_immediate(const CoreRegisters& r, const SubsetMemory& m, uint16_t insn) {
    const uint32_t kind = bits(insn, 11, 5);
    unsigned size = 1;
    if (kind <= 0x0DU) {
        size = 4;
    } else if (kind >= 0x10U) {
        size = 2;
    }
    const uint32_t address = r.r.at(bits(insn, 3, 3)) + bits(insn, 6, 5) * size;
    const unsigned rt = bits(insn, 0, 3);
    return bits(insn, 11, 1) != 0 ? load(r, m, rt, address, size) : store(r, m, rt, address, size);
}

Effect branch(const CoreRegisters& r, uint32_t offset) {
    SubsetEffect e;
    e.next_pc = r.pc + 4U + offset;
    return e;
}

Effect conditional_branch(const CoreRegisters& r, uint16_t insn) {
    const uint32_t cond = bits(insn, 8, 4);
    if (cond >= 0xEU) {
        return std::nullopt; // UDF and SVC
    }
    if (!condition_holds(cond, r.xpsr)) {
        SubsetEffect e;
        e.next_pc = r.pc + 2U;
        return e;
    }
    return branch(r, sign_extend(bits(insn, 0, 8) << 1U, 9));
}

// CBZ and CBNZ.
Effect compare_and_branch(const CoreRegisters& r, uint16_t insn) {
    const bool zero = r.r.at(bits(insn, 0, 3)) == 0;
    if (zero == (bits(insn, 11, 1) != 0)) {
        SubsetEffect e;
        e.next_pc = r.pc + 2U;
        return e;
    }
    return branch(r, (bits(insn, 9, 1) << 6U) | (bits(insn, 3, 5) << 1U));
}

Effect hint(const CoreRegisters& r, uint16_t insn) {
    if (insn != NOP && insn != WFI) {
        return std::nullopt;
    }
    SubsetEffect e;
    e.next_pc = r.pc + 2U;
    e.kind = insn == WFI ? SubsetEffect::Kind::Sleep : SubsetEffect::Kind::Next;
    return e;
}

// ThumbExpandImm_C: the value of a 12-bit modified immediate, and the carry it leaves in
// `carry` (as it was unless the value is rotated).
uint32_t expand_immediate(uint32_t imm12, bool& carry) {
    const uint32_t imm8 = imm12 & 0xFFU;
    if ((imm12 >> 10U) == 0) {
        switch ((imm12 >> 8U) & 3U) {
        case 0:
            return imm8;
        case 1:
            return imm8 * 0x00010001U;
        case 2:
            return imm8 * 0x01000100U;
        default:
            return imm8 * 0x01010101U;
        }
    }
    const uint32_t unrotated = 0x80U | (imm12 & 0x7FU);
    const uint32_t rotation = imm12 >> 7U; // 8 to 31
    const uint32_t value = (unrotated >> rotation) | (unrotated << (32U - rotation));
    carry = (value & FLAG_N) != 0;
    return value;
}

SubsetEffect wide(SubsetEffect e, const CoreRegisters& r) {
    e.next_pc = r.pc + 4U;
    e.length = 4;
    return e;
}

// AND, BIC, ORR, ORN, EOR, ADD, ADC, SBC, SUB and RSB with a modified immediate, their compares
// TST, TEQ, CMN and CMP, and MOV and MVN; none with SP or PC as an operand.
Effect modified_immediate(const CoreRegisters& r, uint32_t first, uint32_t second) {
    const uint32_t op = bits(first, 5, 4);
    const bool sets = (first & 0x10U) != 0;
    const unsigned rn = first & 0xFU;
    const unsigned rd = (second >> 8U) & 0xFU;
    const bool compare = rd == PC && sets && (op == 0 || op == 4 || op == 8 || op == 13);
    const bool move = rn == PC && (op == 2 || op == 3);
    if ((rd >= SP && !compare) || (rn >= SP && !move)) {
        return std::nullopt;
    }
    const bool c_in = (r.xpsr & FLAG_C) != 0;
    bool carry = c_in;
    const uint32_t imm12 = ((first & 0x400U) << 1U) | ((second & 0x7000U) >> 4U) | (second & 0xFFU);
    const uint32_t imm = expand_immediate(imm12, carry);
    const uint32_t a = move ? 0U : r.r.at(rn);
    const auto result = [&](Sum sum) { return wide(data_result(r, rd, sum, sets, compare), r); };
    uint32_t logical = 0;
    switch (op) {
    case 0:
        logical = a & imm;
        break;
    case 1:
        logical = a & ~imm;
        break;
    case 2:
        logical = a | imm;
        break;
    case 3:
        logical = a | ~imm;
        break;
    case 4:
        logical = a ^ imm;
        break;
    case 8:
        return result(add_with_carry(a, imm, false));
    case 10:
        return result(add_with_carry(a, imm, c_in));
    case 11:
        return result(add_with_carry(a, ~imm, c_in));
    case 13:
        return result(add_with_carry(a, ~imm, true));
    case 14:
        return result(add_with_carry(~a, imm, true));
    default:
        return std::nullopt;
    }
    // N and Z from the result, C from the immediate, V as it was.
    return result({logical, (logical & FLAG_N) | (logical == 0 ? FLAG_Z : 0U) |
                                (carry ? FLAG_C : 0U) | (r.xpsr & FLAG_V)});
}

// SXTH, SXTB, UXTH and UXTB.
Effect extend(const CoreRegisters& r, uint16_t insn) {
    const uint32_t m = r.r.at(bits(insn, 3, 3));
    uint32_t value = 0;
    switch (bits(insn, 6, 2)) {
    case 0:
        value = sign_extend(m & 0xFFFFU, 16);
        break;
    case 1:
        value = sign_extend(m & 0xFFU, 8);
        break;
    case 2:
        value = m & 0xFFFFU;
        break;
    default:
        value = m & 0xFFU;
        break;
    }
    return writing(r, bits(insn, 0, 3), value);
}

// PUSH and POP of `list` on a word-aligned SP in SRAM; a POP of PC to a Thumb address, or of an
// EXC_RETURN value in handler mode.
Effect transfer_on_sp(const CoreRegisters& r, const SubsetMemory& m, bool pops, uint16_t list,
                      unsigned length) {
    const auto count = static_cast<uint32_t>(std::popcount(list));
    const uint32_t base = pops ? r.sp : r.sp - 4U * count;
    if (count == 0 || (r.sp & 3U) != 0 || !m.storable(base, 4U * count)) {
        return std::nullopt;
    }
    SubsetEffect e;
    e.next_pc = r.pc + length;
    e.length = length;
    e.list = list;
    e.pops = pops;
    if (pops && (list & 0x8000U) != 0) {
        uint32_t target = 0;
        return m.load(base + 4U * (count - 1U), 4, target) ? branch_to(r, e, target) : std::nullopt;
    }
    return e;
}

// PUSH and POP (T1).
Effect push_or_pop(const CoreRegisters& r, const SubsetMemory& m, uint16_t insn) {
    const bool pops = bits(insn, 11, 1) != 0;
    const auto list =
        static_cast<uint16_t>(bits(insn, 0, 8) | (bits(insn, 8, 1) << (pops ? 15U : 14U)));
    return transfer_on_sp(r, m, pops, list, 2);
}

// PUSH.W and POP.W: STMDB and LDMIA on SP with write-back, of two registers or more (one is
// another encoding), never SP, nor PC in a PUSH, nor LR and PC in one POP.
Effect wide_push_or_pop(const CoreRegisters& r, const SubsetMemory& m, uint32_t first,
                        uint32_t second) {
    const bool pops = first == 0xE8BDU;
    const auto list = static_cast<uint16_t>(second);
    const bool bad = (list & (1U << SP)) != 0 || std::popcount(list) < 2 ||
                     (pops ? (list & 0xC000U) == 0xC000U : (list & 0x8000U) != 0);
    return bad ? std::nullopt : transfer_on_sp(r, m, pops, list, 4);
}

// STR, STRB and STRH (T4) with a pre- or post-indexed 8-bit offset and write-back to the base
// register (not SP or PC, nor the register stored).
Effect store_indexed(const CoreRegisters& r, const SubsetMemory& m, uint32_t first,
                     uint32_t second) {
    const unsigned rn = first & 0xFU;
    const unsigned rt = second >> 12U;
    const unsigned size = 1U << ((first >> 5U) & 3U);
    const bool index = (second & 0x400U) != 0;
    const bool add = (second & 0x200U) != 0;
    if (rn >= SP || rt >= SP || rt == rn || size == 8 || (second & 0x100U) == 0) {
        return std::nullopt;
    }
    const uint32_t base = r.r.at(rn);
    const uint32_t moved = add ? base + (second & 0xFFU) : base - (second & 0xFFU);
    Effect e = store(r, m, rt, index ? moved : base, size);
    if (!e) {
        return e;
    }
    e->reg = static_cast<int>(rn);
    e->value = moved;
    return wide(*e, r);
}

// LDR, LDRB, LDRH, LDRSB, LDRSH, STR, STRB and STRH (T2, T3) at a register plus a 12-bit
// immediate; the sign-extending loads from memory only, none of PC, SP or from PC.
Effect load_store_wide(const CoreRegisters& r, const SubsetMemory& m, uint32_t first,
                       uint32_t second) {
    const unsigned rn = first & 0xFU;
    const unsigned rt = second >> 12U;
    const uint32_t op = (first >> 4U) & 0x1FU; // S, size, load
    const bool signs = (first & 0x0100U) != 0;
    const unsigned size = 1U << ((op >> 1U) & 3U);
    const bool loads = (op & 1U) != 0;
    if (rn == PC || rt >= SP || size == 8 || (signs && (!loads || size == 4))) {
        return std::nullopt;
    }
    const uint32_t address = reg_value(r, rn) + (second & 0xFFFU);
    if (!loads) {
        Effect e = store(r, m, rt, address, size);
        return e ? wide(*e, r) : e;
    }
    Effect e = load(r, m, rt, address, size);
    if (!e || (signs && e->device)) {
        return std::nullopt;
    }
    if (signs) {
        e->value = sign_extend(e->value, 8U * size);
    }
    return wide(*e, r);
}

// The 32-bit instructions of the subset.
Effect decode_wide(const CoreRegisters& r, const SubsetMemory& m, uint32_t first, uint32_t second) {
    if (uint32_t offset = 0; thumb::branch_with_link(first, second, offset)) {
        SubsetEffect e = writing(r, 14, (r.pc + 4U) | 1U);
        e.next_pc = r.pc + 4U + offset;
        e.length = 4;
        return e;
    }
    if ((first & 0xFA00U) == 0xF000U && (second & 0x8000U) == 0) {
        return modified_immediate(r, first, second);
    }
    if ((first & 0xFE80U) == 0xF880U) {
        return load_store_wide(r, m, first, second);
    }
    if ((first & 0xFF90U) == 0xF800U && (second & 0x0800U) != 0) {
        return store_indexed(r, m, first, second);
    }
    if (first == 0xE92DU || first == 0xE8BDU) {
        return wide_push_or_pop(r, m, first, second);
    }
    return std::nullopt;
}

Effect decode(const CoreRegisters& r, const SubsetMemory& m, uint16_t insn) {
    const uint32_t top = bits(insn, 11, 5);
    if ((insn & 0xF500U) == 0xB100U) {
        return compare_and_branch(r, insn);
    }
    switch (top) {
    case 0x00:
    case 0x01:
    case 0x02:
        return shift_immediate(r, insn);
    case 0x03:
        return add_subtract_3(r, insn);
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
        return immediate_8(r, insn);
    case 0x08:
        return bits(insn, 10, 1) == 0 ? data_processing(r, insn) : high_registers(r, insn);
    case 0x09:
        return load(r, m, bits(insn, 8, 3), ((r.pc + 4U) & ~3U) + bits(insn, 0, 8) * 4U, 4);
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x0F:
    case 0x10:
    case 0x11:
        return load_store_immediate(r, m, insn);
    case 0x12:
    case 0x13: {
        const uint32_t address = r.sp + bits(insn, 0, 8) * 4U;
        const unsigned rt = bits(insn, 8, 3);
        return top == 0x13 ? load(r, m, rt, address, 4) : store(r, m, rt, address, 4);
    }
    case 0x16:
    case 0x17:
        if ((insn & 0xF600U) == 0xB400U) {
            return push_or_pop(r, m, insn);
        }
        if ((insn & 0xFF00U) == 0xB000U) { // ADD and SUB SP, SP, #imm7
            const uint32_t offset = bits(insn, 0, 7) * 4U;
            return writing(r, SP, bits(insn, 7, 1) != 0 ? r.sp - offset : r.sp + offset);
        }
        if ((insn & 0xFF00U) == 0xB200U) {
            return extend(r, insn);
        }
        return bits(insn, 8, 3) == 7 ? hint(r, insn) : std::nullopt;
    case 0x1A:
    case 0x1B:
        return conditional_branch(r, insn);
    case 0x1C:
        return branch(r, sign_extend(bits(insn, 0, 11) << 1U, 12));
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<SubsetEffect> evaluate(const CoreRegisters& regs, const SubsetMemory& memory) {
    if ((regs.xpsr & IT_BITS) != 0) {
        return std::nullopt;
    }
    uint32_t insn = 0;
    if (!memory.fetch(regs.pc, insn)) {
        return std::nullopt;
    }
    if ((insn >> 11U) >= 0x1DU) {
        uint32_t second = 0;
        return memory.fetch(regs.pc + 2U, second) ? decode_wide(regs, memory, insn, second)
                                                  : std::nullopt;
    }
    return decode(regs, memory, static_cast<uint16_t>(insn));
}

void apply(const SubsetEffect& effect, CoreRegisters& regs) {
    if (effect.reg >= 0) {
        const auto n = static_cast<unsigned>(effect.reg);
        if (n < regs.r.size()) {
            regs.r.at(n) = effect.value;
        } else if (n == SP) {
            regs.sp = effect.value;
        } else {
            regs.lr = effect.value;
        }
    }
    if (effect.sets_flags) {
        regs.xpsr = (regs.xpsr & ~FLAGS) | effect.flags;
    }
    regs.pc = effect.next_pc;
}

} // namespace emu
