#include "emu/affine_trace.h"

#include "emu/cpu.h"
#include "emu/thumb_bits.h"
#include "emu/thumb_decode.h"

#include <algorithm>
#include <utility>

namespace emu {

namespace {

using Kind = Affine::Kind;
using thumb::Insn;
using thumb::Op;

constexpr unsigned SP = 13;
constexpr unsigned LR = 14;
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
            trace_.path.push_back(state_.pc);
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
        uint32_t first = 0;
        uint32_t second = 0;
        const uint32_t pc = state_.pc;
        if (std::binary_search(rules_.barred.begin(), rules_.barred.end(), pc) ||
            !fetch(pc, first) || (thumb::is_wide(first) && !fetch(pc + 2U, second))) {
            return std::nullopt;
        }
        const Insn insn = thumb::decode(first, second);
        state_.pc = pc + insn.length;
        if (insn.op == Op::Bx && insn.rm == LR) {
            return branch_exchange();
        }
        return execute(pc, insn) ? std::optional<bool>(false) : std::nullopt;
    }

    // The 16-bit instructions the trace knows, and BL.
    bool execute(uint32_t pc, const Insn& insn) {
        if (insn.length == 4) {
            return insn.op == Op::Bl && call(pc, insn);
        }
        switch (insn.op) {
        case Op::Nop:
            return true;
        case Op::Add:
        case Op::Sub:
            return insn.sets_flags &&
                   set(insn.rd, arithmetic(get(insn.rn), operand(insn), insn.op == Op::Sub));
        case Op::Cmp:
            put_flags(arithmetic(get(insn.rn), operand(insn), true).flags);
            return true;
        case Op::Mov:
            return move(insn);
        case Op::Load:
            return insn.size == 4 && load_to(insn.rd, address(insn, pc));
        case Op::Store:
            return insn.size == 4 && store(address(insn, pc), get(insn.rd));
        case Op::B:
            return branch(pc, insn);
        default:
            return false;
        }
    }

    Affine operand(const Insn& insn) {
        return insn.rm == thumb::NO_REG ? Affine::known(insn.imm) : get(insn.rm);
    }

    // MOVS with an immediate, or MOV of any register but PC to any but SP and PC.
    bool move(const Insn& insn) {
        if (insn.rm == thumb::NO_REG) {
            return move_immediate(insn.rd, insn.imm);
        }
        if (insn.rd >= SP || insn.rm > LR) {
            return false;
        }
        put(insn.rd, get(insn.rm));
        return true;
    }

    bool branch(uint32_t pc, const Insn& insn) {
        const uint32_t target = pc + 4U + insn.imm;
        if (insn.cond != thumb::COND_ALWAYS) {
            return branch_if(insn.cond, target);
        }
        state_.pc = target;
        return true;
    }

    bool set(unsigned rd, const Result& result) {
        put(rd, result.value);
        put_flags(result.flags);
        return true;
    }

    // N and Z from the value; C and V stay, so the flags are known only if they were.
    bool move_immediate(unsigned rd, uint32_t value) {
        const AffineFlags before = get_flags();
        AffineFlags after;
        if (before.kind == Kind::Known) {
            after = AffineFlags::known((value == 0 ? thumb::FLAG_Z : 0U) |
                                       (before.nzcv & (thumb::FLAG_C | thumb::FLAG_V)));
        }
        put(rd, Affine::known(value));
        put_flags(after);
        return true;
    }

    // Where a load or store at an offset from a register, SP or Align(PC, 4) goes.
    Affine address(const Insn& insn, uint32_t pc) {
        if (insn.rn == thumb::REG_PC) {
            return Affine::known(((pc + 4U) & ~3U) + insn.imm);
        }
        const Affine b = get(insn.rn);
        return b.kind == Kind::Known ? Affine::known(b.k + insn.imm) : UNKNOWN;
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

    // BL: LR to the instruction after it.
    bool call(uint32_t pc, const Insn& insn) {
        put(LR, Affine::known((pc + 4U) | 1U));
        state_.pc = pc + 4U + insn.imm;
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
