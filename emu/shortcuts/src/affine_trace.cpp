#include "emu/affine_trace.h"

#include "emu/cpu.h"
#include "emu/thumb_bits.h"

#include <algorithm>
#include <utility>

namespace emu {

namespace {

using Kind = Affine::Kind;
using thumb::bits;
using thumb::sign_extend;

constexpr unsigned SP = 13;
constexpr unsigned LR = 14;
constexpr uint16_t NOP = 0xBF00;
constexpr uint16_t BX_LR = 0x4770;
constexpr uint32_t EXC_RETURN_RANGE = 0xFF000000U;
constexpr Affine UNKNOWN{};

constexpr uint16_t bit(unsigned n) {
    return static_cast<uint16_t>(1U << n);
}

bool in_sram(uint32_t address) {
    return address >= SRAM_BASE && address - SRAM_BASE < SRAM_SIZE;
}

struct Result {
    Affine value;
    AffineFlags flags;
};

// a + (b, inverted for a subtract) + carry over affine values: the flags whenever both operands
// are known or depend on x; the value where it is known or x plus a constant again.
Result affine_add(Affine a, Affine b, bool invert, bool carry) {
    if (a.kind == Kind::Unknown || b.kind == Kind::Unknown) {
        return {UNKNOWN, {}};
    }
    const uint32_t c = carry ? 1U : 0U;
    if (a.kind == Kind::Known && b.kind == Kind::Known) {
        const thumb::Sum s = thumb::add_with_carry(a.k, invert ? ~b.k : b.k, carry);
        return {Affine::known(s.result), AffineFlags::known(s.flags)};
    }
    const AffineFlags flags{.kind = Kind::OfX, .a = a, .b = b, .invert = invert, .carry = carry};
    if (!invert && (a.kind == Kind::Known) != (b.kind == Kind::Known)) {
        return {{Kind::OfX, a.k + b.k + c}, flags};
    }
    if (invert && a.kind == Kind::OfX) { // x + k minus a constant, or minus x + k'
        const Kind kind = b.kind == Kind::OfX ? Kind::Known : Kind::OfX;
        return {{kind, a.k + ~b.k + c}, flags};
    }
    return {UNKNOWN, flags}; // x twice, or a constant minus x: only the flags
}

// ADDS, or SUBS and CMP (a + ~b + 1).
Result arithmetic(Affine a, Affine b, bool subtract) {
    return affine_add(a, b, subtract, subtract);
}

class Tracer {
  public:
    Tracer(const TraceRules& rules, const WordReader& read) : rules_(rules), read_(read) {
        trace_.word = rules.word;
        trace_.value = rules.x;
    }

    std::optional<Trace> run(const AffineState& start) {
        state_ = start;
        while (trace_.length < rules_.max_steps) {
            ++trace_.length;
            const std::optional<bool> ended = step();
            if (!ended) {
                return std::nullopt;
            }
            trace_.moves_sp = trace_.moves_sp || !(state_.r.at(SP) == start.r.at(SP));
            if (*ended || (!rules_.handler && state_.pc == rules_.head)) {
                trace_.end = state_;
                return std::move(trace_);
            }
        }
        return std::nullopt;
    }

  private:
    Affine get(unsigned n) {
        if ((state_.written & bit(n)) == 0) {
            trace_.read_first |= bit(n);
        }
        return state_.r.at(n);
    }
    void put(unsigned n, Affine value) {
        state_.r.at(n) = value;
        state_.written |= bit(n);
    }
    AffineFlags get_flags() {
        if ((state_.written & bit(FLAGS_BIT)) == 0) {
            trace_.read_first |= bit(FLAGS_BIT);
        }
        return state_.flags;
    }
    void put_flags(const AffineFlags& flags) {
        state_.flags = flags;
        state_.written |= bit(FLAGS_BIT);
    }

    bool fetch(uint32_t address, uint32_t& halfword) const {
        uint32_t word = 0;
        if (!read_(address & ~3U, word)) {
            return false;
        }
        halfword = (address & 2U) != 0 ? word >> 16U : word & 0xFFFFU;
        return true;
    }

    // One instruction: true when it ended the trace, nullopt when the trace cannot go on.
    std::optional<bool> step() {
        uint32_t insn = 0;
        if (!fetch(state_.pc, insn)) {
            return std::nullopt;
        }
        const uint32_t pc = state_.pc;
        state_.pc = pc + 2U;
        if (insn == NOP) {
            return false;
        }
        if (insn == BX_LR) {
            return branch_exchange();
        }
        if ((insn & 0xF800U) == 0xF000U) {
            return branch_with_link(pc, insn) ? std::optional<bool>(false) : std::nullopt;
        }
        return simple(pc, insn) ? std::optional<bool>(false) : std::nullopt;
    }

    bool simple(uint32_t pc, uint32_t insn) {
        switch (insn >> 11U) {
        case 0x03: // ADDS, SUBS (register, 3-bit immediate)
            return add_subtract_3(insn);
        case 0x04: // MOVS
            return move_immediate(insn);
        case 0x05: // CMP
            put_flags(
                arithmetic(get(bits(insn, 8, 3)), Affine::known(bits(insn, 0, 8)), true).flags);
            return true;
        case 0x06: // ADDS
        case 0x07: // SUBS
            return set(bits(insn, 8, 3),
                       arithmetic(get(bits(insn, 8, 3)), Affine::known(bits(insn, 0, 8)),
                                  (insn >> 11U) == 0x07));
        case 0x09: // LDR (literal)
            return load_to(bits(insn, 8, 3),
                           Affine::known(((pc + 4U) & ~3U) + bits(insn, 0, 8) * 4U));
        case 0x0C: // STR (immediate)
            return store(address(bits(insn, 3, 3), bits(insn, 6, 5) * 4U), get(bits(insn, 0, 3)));
        case 0x0D: // LDR (immediate)
            return load_to(bits(insn, 0, 3), address(bits(insn, 3, 3), bits(insn, 6, 5) * 4U));
        case 0x13: // LDR (SP plus immediate)
            return load_to(bits(insn, 8, 3), address(SP, bits(insn, 0, 8) * 4U));
        case 0x1C: // B
            state_.pc = pc + 4U + sign_extend(bits(insn, 0, 11) << 1U, 12);
            return true;
        default:
            break;
        }
        if ((insn & 0xFFC0U) == 0x4280U) { // CMP (registers)
            put_flags(arithmetic(get(bits(insn, 0, 3)), get(bits(insn, 3, 3)), true).flags);
            return true;
        }
        if ((insn & 0xFF00U) == 0x4600U) { // MOV (registers, any but PC; SP not written)
            const uint32_t d = (bits(insn, 7, 1) << 3U) | bits(insn, 0, 3);
            const uint32_t m = bits(insn, 3, 4);
            if (d >= SP || m > LR) {
                return false;
            }
            put(d, get(m));
            return true;
        }
        if ((insn & 0xF000U) == 0xD000U && bits(insn, 8, 4) < 14U) {
            return branch_if(bits(insn, 8, 4), pc + 4U + sign_extend(bits(insn, 0, 8) << 1U, 9));
        }
        return false;
    }

    bool set(unsigned rd, const Result& result) {
        put(rd, result.value);
        put_flags(result.flags);
        return true;
    }

    bool add_subtract_3(uint32_t insn) {
        const uint32_t field = bits(insn, 6, 3);
        const Affine operand = bits(insn, 10, 1) != 0 ? Affine::known(field) : get(field);
        return set(bits(insn, 0, 3),
                   arithmetic(get(bits(insn, 3, 3)), operand, bits(insn, 9, 1) != 0));
    }

    // N and Z from the value; C and V stay, so the flags are known only if they were.
    bool move_immediate(uint32_t insn) {
        const uint32_t value = bits(insn, 0, 8);
        const AffineFlags before = get_flags();
        AffineFlags after;
        if (before.kind == Kind::Known) {
            after = AffineFlags::known((value == 0 ? thumb::FLAG_Z : 0U) |
                                       (before.nzcv & (thumb::FLAG_C | thumb::FLAG_V)));
        }
        put(bits(insn, 8, 3), Affine::known(value));
        put_flags(after);
        return true;
    }

    Affine address(unsigned base, uint32_t offset) {
        const Affine b = get(base);
        return b.kind == Kind::Known ? Affine::known(b.k + offset) : UNKNOWN;
    }

    bool load_to(unsigned rt, Affine where) {
        const std::optional<Affine> value = load(where);
        if (value) {
            put(rt, *value);
        }
        return value.has_value();
    }

    std::optional<Affine> load(Affine where) {
        if (where.kind != Kind::Known) {
            return std::nullopt;
        }
        const uint32_t a = unaliased(where.k);
        if ((a & 3U) != 0 || (a >= rules_.hidden_from && a < rules_.hidden_to)) {
            return std::nullopt;
        }
        if (a == trace_.word && trace_.word != 0) {
            if (trace_.stored) {
                return trace_.stored;
            }
            ++trace_.word_loads;
            return Affine{Kind::OfX, 0};
        }
        uint32_t value = 0;
        if (!read_(a, value)) {
            return std::nullopt;
        }
        if (trace_.word == 0 && in_sram(a)) {
            trace_.word = a;
            trace_.value = value;
            ++trace_.word_loads;
            return Affine{Kind::OfX, 0};
        }
        return Affine::known(value);
    }

    bool store(Affine where, Affine value) {
        if (!rules_.handler || where.kind != Kind::Known || value.kind == Kind::Unknown) {
            return false;
        }
        const uint32_t a = unaliased(where.k);
        if (a != trace_.word || trace_.word == 0) {
            return false;
        }
        trace_.stored = value;
        return true;
    }

    bool branch_if(uint32_t cond, uint32_t target) {
        const AffineFlags flags = get_flags();
        if (flags.kind == Kind::Unknown) {
            return false;
        }
        const bool taken = thumb::condition_holds(cond, flags.at(trace_.value));
        if (flags.kind == Kind::OfX) {
            trace_.guards.push_back({flags, cond, taken});
        }
        if (taken) {
            state_.pc = target;
        }
        return true;
    }

    // BL: the two halves of a 32-bit instruction.
    bool branch_with_link(uint32_t pc, uint32_t first) {
        uint32_t second = 0;
        uint32_t offset = 0;
        if (!fetch(pc + 2U, second) || !thumb::branch_with_link(first, second, offset)) {
            return false;
        }
        put(LR, Affine::known((pc + 4U) | 1U));
        state_.pc = pc + 4U + offset;
        return true;
    }

    // BX LR: a return from a call, or the handler's exception return that ends its trace.
    std::optional<bool> branch_exchange() {
        const Affine lr = get(LR);
        if (lr.kind != Kind::Known) {
            return std::nullopt;
        }
        if (rules_.handler && lr.k == rules_.exc_return) {
            return true;
        }
        if ((lr.k & 1U) == 0 || lr.k >= EXC_RETURN_RANGE) {
            return std::nullopt;
        }
        state_.pc = lr.k & ~1U;
        return false;
    }

    const TraceRules& rules_;
    const WordReader& read_;
    AffineState state_;
    Trace trace_;
};

} // namespace

uint32_t AffineFlags::at(uint32_t x) const {
    if (kind != Kind::OfX) {
        return nzcv;
    }
    const uint32_t second = invert ? ~b.at(x) : b.at(x);
    return thumb::add_with_carry(a.at(x), second, carry).flags;
}

bool Guard::holds(uint32_t x) const {
    return thumb::condition_holds(cond, flags.at(x)) == taken;
}

bool Trace::holds(uint32_t x) const {
    return std::ranges::all_of(guards, [x](const Guard& guard) { return guard.holds(x); });
}

std::optional<Trace> trace_affine(const AffineState& start, const TraceRules& rules,
                                  const WordReader& read) {
    return Tracer(rules, read).run(start);
}

} // namespace emu
