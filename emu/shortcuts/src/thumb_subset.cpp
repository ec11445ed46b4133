#include "emu/thumb_subset.h"

#include "emu/thumb_bits.h"
#include "emu/thumb_decode.h"

#include <algorithm>
#include <bit>

namespace emu {

namespace {

constexpr uint32_t IT_BITS = 0x0600FC00U;
constexpr uint32_t IPSR_BITS = 0x1FFU;
using thumb::add_with_carry;
using thumb::Carry;
using thumb::FLAG_C;
using thumb::FLAG_N;
using thumb::FLAG_V;
using thumb::FLAG_Z;
using thumb::FLAGS;
using thumb::Insn;
using thumb::NO_REG;
using thumb::Op;
using thumb::REG_PC;
using thumb::REG_SP;
using thumb::sign_extend;
using thumb::Sum;
// A branch to this range in handler mode is an exception return.
constexpr uint32_t EXC_RETURN_RANGE = 0xFF000000U;

using Effect = std::optional<SubsetEffect>;

uint32_t reg_value(const CoreRegisters& r, unsigned n) {
    if (n < r.r.size()) {
        return r.r.at(n);
    }
    return n == REG_SP ? r.sp : r.lr;
}

// What an instruction of `length` bytes that writes nothing does: go on after it.
SubsetEffect next(const CoreRegisters& r, const Insn& insn) {
    SubsetEffect e;
    e.next_pc = r.pc + insn.length;
    e.length = insn.length;
    return e;
}

SubsetEffect writing(const CoreRegisters& r, const Insn& insn, unsigned reg, uint32_t value) {
    SubsetEffect e = next(r, insn);
    e.reg = static_cast<int>(reg);
    e.value = value;
    return e;
}

// N and Z from a result; C as `carry` says; V as it was.
uint32_t logic_flags(uint32_t result, Carry carry, uint32_t xpsr) {
    uint32_t c = xpsr & FLAG_C;
    if (carry != Carry::Keep) {
        c = carry == Carry::Set ? FLAG_C : 0U;
    }
    return (result & FLAG_N) | (result == 0 ? FLAG_Z : 0U) | c | (xpsr & FLAG_V);
}

// Whether the instruction's registers are ones the subset takes: no PC; SP written only by the
// 16-bit ADD, SUB and MOV that leave it on a word; the 32-bit forms on r0-r12 only.
bool takes_registers(const Insn& insn) {
    const auto named = [](uint8_t reg) { return reg != NO_REG; };
    if ((named(insn.rd) && insn.rd == REG_PC) || (named(insn.rn) && insn.rn == REG_PC) ||
        (named(insn.rm) && insn.rm == REG_PC)) {
        return false;
    }
    if (insn.length == 4) {
        return !(named(insn.rd) && insn.rd >= REG_SP) && !(named(insn.rn) && insn.rn >= REG_SP);
    }
    return insn.rd != REG_SP || !insn.sets_flags;
}

// The sum of an arithmetic operation on `a` and `b`.
Sum arithmetic(Op op, uint32_t a, uint32_t b, bool carry) {
    switch (op) {
    case Op::Add:
    case Op::Cmn:
        return add_with_carry(a, b, false);
    case Op::Adc:
        return add_with_carry(a, b, carry);
    case Op::Sbc:
        return add_with_carry(a, ~b, carry);
    case Op::Rsb:
        return add_with_carry(~a, b, true);
    default: // Sub, Cmp
        return add_with_carry(a, ~b, true);
    }
}

// The data-processing operations: logic with N and Z (and a modified immediate's carry), and
// arithmetic with all four flags; a compare writes only them.
Effect data_processing(const CoreRegisters& r, const Insn& insn) {
    if (!takes_registers(insn)) {
        return std::nullopt;
    }
    const uint32_t a = insn.rn == NO_REG ? 0U : reg_value(r, insn.rn);
    const uint32_t b = insn.rm == NO_REG ? insn.imm : reg_value(r, insn.rm);
    uint32_t result = 0;
    uint32_t flags = 0;
    switch (insn.op) {
    case Op::And:
    case Op::Tst:
        result = a & b;
        break;
    case Op::Bic:
        result = a & ~b;
        break;
    case Op::Orr:
        result = a | b;
        break;
    case Op::Orn:
        result = a | ~b;
        break;
    case Op::Eor:
    case Op::Teq:
        result = a ^ b;
        break;
    case Op::Mov:
        result = b;
        break;
    case Op::Mvn:
        result = ~b;
        break;
    default: {
        const Sum sum = arithmetic(insn.op, a, b, (r.xpsr & FLAG_C) != 0);
        result = sum.result;
        flags = sum.flags;
        break;
    }
    }
    const bool logic = insn.op <= Op::Teq;
    if (logic) {
        flags = logic_flags(result, insn.carry, r.xpsr);
    }
    if (insn.rd == REG_SP && (result & 3U) != 0) {
        return std::nullopt;
    }
    SubsetEffect e = insn.rd == NO_REG ? next(r, insn) : writing(r, insn, insn.rd, result);
    e.sets_flags = insn.sets_flags;
    e.flags = flags;
    return e;
}

// LSLS, LSRS and ASRS by an immediate: N, Z and the last bit shifted out in C.
Effect shift_immediate(const CoreRegisters& r, const Insn& insn) {
    const uint32_t m = r.r.at(insn.rm);
    const uint32_t n = insn.imm;
    uint32_t result = m;
    bool carry = (r.xpsr & FLAG_C) != 0;
    if (insn.op == Op::Lsl && n != 0) {
        result = m << n;
        carry = ((m >> (32U - n)) & 1U) != 0;
    } else if (insn.op != Op::Lsl) {
        const uint32_t amount = n == 0 ? 32U : n; // 0 encodes a shift by 32
        const bool negative = (m & FLAG_N) != 0;
        carry = ((m >> (amount - 1U)) & 1U) != 0;
        if (insn.op == Op::Lsr) {
            result = amount == 32U ? 0U : m >> amount;
        } else {
            result = amount == 32U ? (negative ? ~0U : 0U)
                                   : static_cast<uint32_t>(static_cast<int32_t>(m) >>
                                                           static_cast<int32_t>(amount));
        }
    }
    SubsetEffect e = writing(r, insn, insn.rd, result);
    e.sets_flags = true;
    e.flags = logic_flags(result, carry ? Carry::Set : Carry::Clear, r.xpsr);
    return e;
}

// SXTH, SXTB, UXTH and UXTB.
Effect extend(const CoreRegisters& r, const Insn& insn) {
    const uint32_t m = r.r.at(insn.rm);
    uint32_t value = 0;
    switch (insn.op) {
    case Op::Sxth:
        value = sign_extend(m & 0xFFFFU, 16);
        break;
    case Op::Sxtb:
        value = sign_extend(m & 0xFFU, 8);
        break;
    case Op::Uxth:
        value = m & 0xFFFFU;
        break;
    default:
        value = m & 0xFFU;
        break;
    }
    return writing(r, insn, insn.rd, value);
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

// The effect of a load of `size` bytes at `address` into rt.
Effect load(const CoreRegisters& r, const SubsetMemory& m, const Insn& insn, uint32_t address) {
    if (uint32_t value = 0; m.load(address, insn.size, value)) {
        return writing(r, insn, insn.rd, insn.signs ? sign_extend(value, 8U * insn.size) : value);
    }
    if (!m.device(address) || insn.signs) {
        return std::nullopt;
    }
    SubsetEffect e = writing(r, insn, insn.rd, 0);
    e.device = true; // read as the instruction executes
    e.address = address;
    e.size = insn.size;
    return e;
}

Effect store(const CoreRegisters& r, const SubsetMemory& m, const Insn& insn, uint32_t address) {
    const bool device = m.device(address);
    if (!device && !m.storable(address, insn.size)) {
        return std::nullopt;
    }
    SubsetEffect e = next(r, insn);
    e.stores = true;
    e.device = device;
    e.address = address;
    e.size = insn.size;
    const uint32_t rt = r.r.at(insn.rd);
    e.data = insn.size == 4 ? rt : rt & ((1U << (8U * insn.size)) - 1U);
    return e;
}

// Loads and stores of r0-r12 at an aligned address: from rn plus an offset (PC: Align(PC, 4)),
// written back to a base of r0-r12.
Effect load_or_store(const CoreRegisters& r, const SubsetMemory& m, const Insn& insn) {
    const bool writes_back = insn.index != thumb::Index::Offset;
    if (insn.rd >= REG_SP || (writes_back && insn.rn >= REG_SP)) {
        return std::nullopt;
    }
    const uint32_t base = insn.rn == REG_PC ? (r.pc + 4U) & ~3U : reg_value(r, insn.rn);
    const uint32_t moved = base + insn.imm;
    const uint32_t address = insn.index == thumb::Index::PostIndexed ? base : moved;
    if ((address & (insn.size - 1U)) != 0) {
        return std::nullopt;
    }
    Effect e = insn.op == Op::Load ? load(r, m, insn, address) : store(r, m, insn, address);
    if (e && writes_back) {
        e->reg = insn.rn;
        e->value = moved;
    }
    return e;
}

// PUSH and POP of the list on a word-aligned SP in SRAM; a POP of PC to a Thumb address, or of an
// EXC_RETURN value in handler mode.
Effect transfer_on_sp(const CoreRegisters& r, const SubsetMemory& m, const Insn& insn) {
    const bool pops = insn.op == Op::Pop;
    const auto count = static_cast<uint32_t>(std::popcount(insn.list));
    const uint32_t base = pops ? r.sp : r.sp - 4U * count;
    if ((r.sp & 3U) != 0 || !m.storable(base, 4U * count)) {
        return std::nullopt;
    }
    SubsetEffect e = next(r, insn);
    e.list = insn.list;
    e.pops = pops;
    if (pops && (insn.list & 0x8000U) != 0) {
        uint32_t target = 0;
        return m.load(base + 4U * (count - 1U), 4, target) ? branch_to(r, e, target) : std::nullopt;
    }
    return e;
}

Effect branch(const CoreRegisters& r, const Insn& insn, bool taken) {
    SubsetEffect e = next(r, insn);
    if (taken) {
        e.next_pc = r.pc + 4U + insn.imm;
    }
    return e;
}

Effect execute(const CoreRegisters& r, const SubsetMemory& m, const Insn& insn) {
    switch (insn.op) {
    case Op::Lsl:
    case Op::Lsr:
    case Op::Asr:
        return shift_immediate(r, insn);
    case Op::Sxth:
    case Op::Sxtb:
    case Op::Uxth:
    case Op::Uxtb:
        return extend(r, insn);
    case Op::Load:
    case Op::Store:
        return load_or_store(r, m, insn);
    case Op::Push:
    case Op::Pop:
        return transfer_on_sp(r, m, insn);
    case Op::B:
        return branch(r, insn,
                      insn.cond == thumb::COND_ALWAYS || thumb::condition_holds(insn.cond, r.xpsr));
    case Op::Cbz:
    case Op::Cbnz:
        return branch(r, insn, (r.r.at(insn.rn) == 0) == (insn.op == Op::Cbz));
    case Op::Bl: {
        SubsetEffect e = writing(r, insn, thumb::REG_LR, (r.pc + 4U) | 1U);
        e.next_pc = r.pc + 4U + insn.imm;
        return e;
    }
    case Op::Bx:
        return insn.rm == REG_PC ? std::nullopt
                                 : branch_to(r, next(r, insn), reg_value(r, insn.rm));
    case Op::Nop:
        return next(r, insn);
    case Op::Wfi: {
        SubsetEffect e = next(r, insn);
        e.kind = SubsetEffect::Kind::Sleep;
        return e;
    }
    case Op::Undefined:
        return std::nullopt;
    default:
        return data_processing(r, insn);
    }
}

} // namespace

bool SubsetMemory::decode_at(uint32_t address, thumb::Insn& insn) const {
    uint32_t first = 0;
    uint32_t second = 0;
    if (!fetch(address, first) || (thumb::is_wide(first) && !fetch(address + 2U, second))) {
        return false;
    }
    insn = thumb::decode(first, second);
    return true;
}

const thumb::Insn* SubsetMemory::decode_and_keep(uint32_t address, thumb::Insn& scratch) const {
    if (!decode_at(address, scratch)) {
        return nullptr;
    }
    const uint32_t offset = address - code_address_;
    if (offset >= code_size_) {
        return &scratch;
    }
    const size_t slot = offset / 2U;
    if (slot >= decoded_->size()) {
        constexpr size_t FIRST_SLOTS = 4096;
        decoded_->resize(std::max({slot + 1U, 2U * decoded_->size(), FIRST_SLOTS}),
                         thumb::Insn{.length = 0});
    }
    (*decoded_)[slot] = scratch;
    return &scratch;
}

std::optional<SubsetEffect> evaluate(const CoreRegisters& regs, const SubsetMemory& memory) {
    if ((regs.xpsr & IT_BITS) != 0) {
        return std::nullopt;
    }
    thumb::Insn scratch;
    const thumb::Insn* insn = memory.instruction(regs.pc, scratch);
    return insn != nullptr ? execute(regs, memory, *insn) : std::nullopt;
}

void apply(const SubsetEffect& effect, CoreRegisters& regs) {
    if (effect.reg >= 0) {
        const auto n = static_cast<unsigned>(effect.reg);
        if (n < regs.r.size()) {
            regs.r.at(n) = effect.value;
        } else if (n == REG_SP) {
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
