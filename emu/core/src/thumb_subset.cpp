#include "emu/thumb_subset.h"
#include "emu/thumb_flags.h"

namespace emu {

namespace {

constexpr uint32_t IT_BITS = 0x0600FC00U;
constexpr uint32_t IPSR_BITS = 0x1FFU;
using thumb::add_with_carry;
using thumb::condition_holds;
using thumb::FLAG_C;
using thumb::FLAG_N;
using thumb::FLAG_V;
using thumb::FLAG_Z;
using thumb::FLAGS;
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

uint32_t bits(uint16_t insn, unsigned low, unsigned count) {
    return (uint32_t{insn} >> low) & ((1U << count) - 1U);
}

uint32_t sign_extend(uint32_t value, unsigned width) {
    const uint32_t sign = 1U << (width - 1U);
    return (value ^ sign) - sign;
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

Effect branch_exchange(const CoreRegisters& r, unsigned rm) {
    const uint32_t target = reg_value(r, rm);
    SubsetEffect e;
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
    case 0x17:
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
    return memory.load(regs.pc, 2, insn) ? decode(regs, memory, static_cast<uint16_t>(insn))
                                         : std::nullopt;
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
