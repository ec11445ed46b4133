#include "emu/thumb_decode.h"

#include "emu/thumb_bits.h"

#include <array>
#include <bit>
#include <cstddef>

namespace emu::thumb {

namespace {

// How an encoding's fields give the record's operands.
enum class Layout : uint8_t {
    None,
    ShiftImmediate,    // rd, rm, imm5
    ThreeRegisters,    // rd, rn, rm
    ThreeImmediate,    // rd, rn, imm3
    EightImmediate,    // rdn, imm8
    LowRegisters,      // rdn, rm; the operation from bits 6-9
    HighRegisters,     // rdn, rm of any register
    BranchExchange,    // rm
    Literal,           // rt, imm8 * 4 from Align(PC, 4)
    FiveImmediate,     // rt, rn, imm5 * size
    SpRelative,        // rt, imm8 * 4 from SP
    SpAdjust,          // imm7 * 4 to SP
    Extend,            // rd, rm
    RegisterList,      // eight registers and LR (PUSH) or PC (POP)
    CompareBranch,     // rn, i:imm5:0
    ConditionalBranch, // cond, imm8:0
    Branch,            // imm11:0
    BranchWithLink,    // 32-bit from here on
    ModifiedImmediate, // the operation from bits 5-8 of the first halfword
    TwelveImmediate,   // load or store by bits 4-8, rt, rn, imm12
    Indexed,           // store, rt, rn, P U W, imm8
    WideRegisterList,
};

struct Encoding {
    uint16_t mask;
    uint16_t match;
    Op op;
    Layout layout;
    uint8_t size = 0;
    uint16_t second_mask = 0; // of a 32-bit instruction's second halfword
    uint16_t second_match = 0;
};

// In the order in which they are tried: where two match, the first is the instruction.
constexpr std::array ENCODINGS{
    Encoding{0xF800, 0x0000, Op::Lsl, Layout::ShiftImmediate},
    Encoding{0xF800, 0x0800, Op::Lsr, Layout::ShiftImmediate},
    Encoding{0xF800, 0x1000, Op::Asr, Layout::ShiftImmediate},
    Encoding{0xFE00, 0x1800, Op::Add, Layout::ThreeRegisters},
    Encoding{0xFE00, 0x1A00, Op::Sub, Layout::ThreeRegisters},
    Encoding{0xFE00, 0x1C00, Op::Add, Layout::ThreeImmediate},
    Encoding{0xFE00, 0x1E00, Op::Sub, Layout::ThreeImmediate},
    Encoding{0xF800, 0x2000, Op::Mov, Layout::EightImmediate},
    Encoding{0xF800, 0x2800, Op::Cmp, Layout::EightImmediate},
    Encoding{0xF800, 0x3000, Op::Add, Layout::EightImmediate},
    Encoding{0xF800, 0x3800, Op::Sub, Layout::EightImmediate},
    Encoding{0xFC00, 0x4000, Op::Undefined, Layout::LowRegisters},
    Encoding{0xFF00, 0x4400, Op::Add, Layout::HighRegisters},
    Encoding{0xFF00, 0x4600, Op::Mov, Layout::HighRegisters},
    Encoding{0xFF87, 0x4700, Op::Bx, Layout::BranchExchange},
    Encoding{0xF800, 0x4800, Op::Load, Layout::Literal, 4},
    Encoding{0xF800, 0x6000, Op::Store, Layout::FiveImmediate, 4},
    Encoding{0xF800, 0x6800, Op::Load, Layout::FiveImmediate, 4},
    Encoding{0xF800, 0x7000, Op::Store, Layout::FiveImmediate, 1},
    Encoding{0xF800, 0x7800, Op::Load, Layout::FiveImmediate, 1},
    Encoding{0xF800, 0x8000, Op::Store, Layout::FiveImmediate, 2},
    Encoding{0xF800, 0x8800, Op::Load, Layout::FiveImmediate, 2},
    Encoding{0xF800, 0x9000, Op::Store, Layout::SpRelative, 4},
    Encoding{0xF800, 0x9800, Op::Load, Layout::SpRelative, 4},
    Encoding{0xFF80, 0xB000, Op::Add, Layout::SpAdjust},
    Encoding{0xFF80, 0xB080, Op::Sub, Layout::SpAdjust},
    Encoding{0xFD00, 0xB100, Op::Cbz, Layout::CompareBranch},
    Encoding{0xFD00, 0xB900, Op::Cbnz, Layout::CompareBranch},
    Encoding{0xFFC0, 0xB200, Op::Sxth, Layout::Extend},
    Encoding{0xFFC0, 0xB240, Op::Sxtb, Layout::Extend},
    Encoding{0xFFC0, 0xB280, Op::Uxth, Layout::Extend},
    Encoding{0xFFC0, 0xB2C0, Op::Uxtb, Layout::Extend},
    Encoding{0xFE00, 0xB400, Op::Push, Layout::RegisterList},
    Encoding{0xFE00, 0xBC00, Op::Pop, Layout::RegisterList},
    Encoding{0xFFFF, 0xBF00, Op::Nop, Layout::None},
    Encoding{0xFFFF, 0xBF30, Op::Wfi, Layout::None},
    Encoding{0xFE00, 0xDE00, Op::Undefined, Layout::None}, // UDF and SVC
    Encoding{0xF000, 0xD000, Op::B, Layout::ConditionalBranch},
    Encoding{0xF800, 0xE000, Op::B, Layout::Branch},
    Encoding{0xF800, 0xF000, Op::Bl, Layout::BranchWithLink, 0, 0xD000, 0xD000},
    Encoding{0xFA00, 0xF000, Op::Undefined, Layout::ModifiedImmediate, 0, 0x8000, 0x0000},
    Encoding{0xFE80, 0xF880, Op::Undefined, Layout::TwelveImmediate},
    Encoding{0xFF90, 0xF800, Op::Store, Layout::Indexed, 0, 0x0800, 0x0800},
    Encoding{0xFFFF, 0xE92D, Op::Push, Layout::WideRegisterList},
    Encoding{0xFFFF, 0xE8BD, Op::Pop, Layout::WideRegisterList},
};

// The encodings tried for each value of the first halfword's top five bits, so that a decode
// looks at a handful of them.
constexpr size_t GROUPS = 32;
constexpr size_t MOST_PER_GROUP = 12;
constexpr uint16_t GROUP_BITS = 0xF800;
struct Group {
    std::array<uint8_t, MOST_PER_GROUP> encodings{};
    uint8_t count = 0;
};

constexpr std::array<Group, GROUPS> group_encodings() {
    std::array<Group, GROUPS> groups{};
    for (size_t g = 0; g < GROUPS; ++g) {
        const auto top = static_cast<uint16_t>(g << 11U);
        for (size_t i = 0; i < ENCODINGS.size(); ++i) {
            const uint16_t mask = ENCODINGS.at(i).mask & GROUP_BITS;
            if ((top & mask) == (ENCODINGS.at(i).match & mask)) {
                Group& group = groups.at(g);
                group.encodings.at(group.count++) = static_cast<uint8_t>(i);
            }
        }
    }
    return groups;
}

constexpr std::array<Group, GROUPS> BY_GROUP = group_encodings();

// The data-processing operations on two low registers, by bits 6-9 (the shifts by a register,
// ADC, SBC, ROR, NEG and MUL are not the table's).
constexpr std::array<Op, 16> LOW_REGISTER_OPS{
    Op::And,       Op::Eor,       Op::Undefined, Op::Undefined, Op::Undefined, Op::Undefined,
    Op::Undefined, Op::Undefined, Op::Tst,       Op::Undefined, Op::Cmp,       Op::Cmn,
    Op::Orr,       Op::Undefined, Op::Bic,       Op::Mvn};

// The data-processing operations with a modified immediate, by bits 5-8.
constexpr std::array<Op, 16> MODIFIED_IMMEDIATE_OPS{
    Op::And,       Op::Bic,       Op::Orr, Op::Orn,       Op::Eor, Op::Undefined,
    Op::Undefined, Op::Undefined, Op::Add, Op::Undefined, Op::Adc, Op::Sbc,
    Op::Undefined, Op::Sub,       Op::Rsb, Op::Undefined};

uint8_t field(uint32_t insn, unsigned low, unsigned count) {
    return static_cast<uint8_t>(bits(insn, low, count));
}

// ThumbExpandImm_C: the value of a 12-bit modified immediate, and the carry it leaves.
uint32_t expand_immediate(uint32_t imm12, Carry& carry) {
    const uint32_t imm8 = imm12 & 0xFFU;
    if ((imm12 >> 10U) == 0) {
        carry = Carry::Keep;
        constexpr std::array<uint32_t, 4> SPREAD{1U, 0x00010001U, 0x01000100U, 0x01010101U};
        return imm8 * SPREAD.at((imm12 >> 8U) & 3U);
    }
    const uint32_t value = std::rotr(0x80U | (imm12 & 0x7FU), static_cast<int>(imm12 >> 7U));
    carry = (value & FLAG_N) != 0 ? Carry::Set : Carry::Clear;
    return value;
}

// A compare writes no register, a move reads none.
void name_operands(Insn& insn) {
    switch (insn.op) {
    case Op::Tst:
    case Op::Teq:
    case Op::Cmp:
    case Op::Cmn:
        insn.rd = NO_REG;
        break;
    case Op::Mov:
    case Op::Mvn:
        insn.rn = NO_REG;
        break;
    default:
        break;
    }
}

void modified_immediate(Insn& insn, uint32_t first, uint32_t second) {
    insn.op = MODIFIED_IMMEDIATE_OPS.at(bits(first, 5, 4));
    insn.sets_flags = bits(first, 4, 1) != 0;
    insn.rn = field(first, 0, 4);
    insn.rd = field(second, 8, 4);
    const uint32_t imm12 =
        (bits(first, 10, 1) << 11U) | (bits(second, 12, 3) << 8U) | bits(second, 0, 8);
    insn.imm = expand_immediate(imm12, insn.carry);
    if (insn.rd == REG_PC && insn.sets_flags) {
        switch (insn.op) {
        case Op::And:
            insn.op = Op::Tst;
            break;
        case Op::Eor:
            insn.op = Op::Teq;
            break;
        case Op::Add:
            insn.op = Op::Cmn;
            break;
        case Op::Sub:
            insn.op = Op::Cmp;
            break;
        default:
            break;
        }
    }
    if (insn.rn == REG_PC && (insn.op == Op::Orr || insn.op == Op::Orn)) {
        insn.op = insn.op == Op::Orr ? Op::Mov : Op::Mvn;
    }
}

// LDR, LDRB, LDRH, LDRSB, LDRSH, STR, STRB and STRH (T2, T3) at rn + imm12; byte and halfword
// loads to PC are preloads, and stores from PC are undefined.
void twelve_immediate(Insn& insn, uint32_t first, uint32_t second) {
    const bool loads = bits(first, 4, 1) != 0;
    insn.signs = bits(first, 8, 1) != 0;
    insn.size = static_cast<uint8_t>(1U << bits(first, 5, 2));
    insn.rn = field(first, 0, 4);
    insn.rd = field(second, 12, 4);
    insn.imm = bits(second, 0, 12);
    const bool hint = loads && insn.size < 4 && insn.rd == REG_PC;
    const bool bad = insn.size == 8 || (insn.signs && (!loads || insn.size == 4)) ||
                     (!loads && insn.rn == REG_PC);
    insn.op = hint || bad ? Op::Undefined : (loads ? Op::Load : Op::Store);
}

// STR, STRB and STRH (T4) with an 8-bit offset: P U W give offset (negative), pre-indexed or
// post-indexed; P U with no W is STRT, no P and no W undefined.
void indexed(Insn& insn, uint32_t first, uint32_t second) {
    insn.size = static_cast<uint8_t>(1U << bits(first, 5, 2));
    insn.rn = field(first, 0, 4);
    insn.rd = field(second, 12, 4);
    const bool p = bits(second, 10, 1) != 0;
    const bool u = bits(second, 9, 1) != 0;
    const bool w = bits(second, 8, 1) != 0;
    insn.imm = u ? bits(second, 0, 8) : 0U - bits(second, 0, 8);
    insn.index = !p ? Index::PostIndexed : (w ? Index::PreIndexed : Index::Offset);
    const bool bad = insn.size == 8 || insn.rn == REG_PC || (!p && !w) || (p && u && !w) ||
                     (w && insn.rn == insn.rd);
    if (bad) {
        insn.op = Op::Undefined;
    }
}

// PUSH.W and POP.W (STMDB and LDMIA on SP with write-back): two registers or more (one is
// another encoding), never SP, nor PC in a PUSH, nor LR and PC in one POP.
void wide_register_list(Insn& insn, uint32_t second) {
    insn.list = static_cast<uint16_t>(second);
    const bool bad =
        (insn.list & (1U << REG_SP)) != 0 || std::popcount(insn.list) < 2 ||
        (insn.op == Op::Pop ? (insn.list & 0xC000U) == 0xC000U : (insn.list & 0x8000U) != 0);
    if (bad) {
        insn.op = Op::Undefined;
    }
}

void narrow_fields(Insn& insn, Layout layout, uint32_t first) {
    switch (layout) {
    case Layout::ShiftImmediate:
        insn.rd = field(first, 0, 3);
        insn.rm = field(first, 3, 3);
        insn.imm = bits(first, 6, 5);
        insn.sets_flags = true;
        break;
    case Layout::ThreeRegisters:
        insn.rm = field(first, 6, 3);
        [[fallthrough]];
    case Layout::ThreeImmediate:
        insn.rd = field(first, 0, 3);
        insn.rn = field(first, 3, 3);
        insn.imm = insn.rm == NO_REG ? bits(first, 6, 3) : 0U;
        insn.sets_flags = true;
        break;
    case Layout::EightImmediate:
        insn.rd = insn.rn = field(first, 8, 3);
        insn.imm = bits(first, 0, 8);
        insn.sets_flags = true;
        break;
    case Layout::LowRegisters:
        insn.op = LOW_REGISTER_OPS.at(bits(first, 6, 4));
        insn.rd = insn.rn = field(first, 0, 3);
        insn.rm = field(first, 3, 3);
        insn.sets_flags = true;
        break;
    case Layout::HighRegisters:
        insn.rd = static_cast<uint8_t>(field(first, 0, 3) | (field(first, 7, 1) << 3U));
        insn.rn = insn.rd;
        insn.rm = field(first, 3, 4);
        break;
    case Layout::BranchExchange:
        insn.rm = field(first, 3, 4);
        break;
    case Layout::Literal:
        insn.rd = field(first, 8, 3);
        insn.rn = REG_PC;
        insn.imm = bits(first, 0, 8) * 4U;
        break;
    case Layout::FiveImmediate:
        insn.rd = field(first, 0, 3);
        insn.rn = field(first, 3, 3);
        insn.imm = bits(first, 6, 5) * insn.size;
        break;
    case Layout::SpRelative:
        insn.rd = field(first, 8, 3);
        insn.rn = REG_SP;
        insn.imm = bits(first, 0, 8) * 4U;
        break;
    case Layout::SpAdjust:
        insn.rd = insn.rn = REG_SP;
        insn.imm = bits(first, 0, 7) * 4U;
        break;
    case Layout::Extend:
        insn.rd = field(first, 0, 3);
        insn.rm = field(first, 3, 3);
        break;
    case Layout::RegisterList: {
        const unsigned extra = insn.op == Op::Pop ? REG_PC : REG_LR;
        insn.list = static_cast<uint16_t>(bits(first, 0, 8) | (bits(first, 8, 1) << extra));
        if (insn.list == 0) {
            insn.op = Op::Undefined;
        }
        break;
    }
    case Layout::CompareBranch:
        insn.rn = field(first, 0, 3);
        insn.imm = (bits(first, 9, 1) << 6U) | (bits(first, 3, 5) << 1U);
        break;
    case Layout::ConditionalBranch:
        insn.cond = field(first, 8, 4);
        insn.imm = sign_extend(bits(first, 0, 8) << 1U, 9);
        break;
    case Layout::Branch:
        insn.imm = sign_extend(bits(first, 0, 11) << 1U, 12);
        break;
    default:
        break;
    }
}

void wide_fields(Insn& insn, Layout layout, uint32_t first, uint32_t second) {
    insn.length = 4;
    switch (layout) {
    case Layout::BranchWithLink:
        (void)branch_with_link(first, second, insn.imm);
        insn.rd = REG_LR;
        break;
    case Layout::ModifiedImmediate:
        modified_immediate(insn, first, second);
        break;
    case Layout::TwelveImmediate:
        twelve_immediate(insn, first, second);
        break;
    case Layout::Indexed:
        indexed(insn, first, second);
        break;
    case Layout::WideRegisterList:
        wide_register_list(insn, second);
        break;
    default:
        break;
    }
}

} // namespace

Insn decode(uint32_t first, uint32_t second) {
    const Group& group = BY_GROUP.at(first >> 11U);
    for (size_t i = 0; i < group.count; ++i) {
        const Encoding& e = ENCODINGS.at(group.encodings.at(i));
        if ((first & e.mask) != e.match || (second & e.second_mask) != e.second_match) {
            continue;
        }
        Insn insn;
        insn.op = e.op;
        insn.size = e.size;
        if (is_wide(first)) {
            wide_fields(insn, e.layout, first, second);
        } else {
            narrow_fields(insn, e.layout, first);
        }
        name_operands(insn);
        return insn;
    }
    Insn undefined;
    undefined.length = is_wide(first) ? 4 : 2;
    return undefined;
}

} // namespace emu::thumb
