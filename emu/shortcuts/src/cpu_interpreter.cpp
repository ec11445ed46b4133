// The core's runs outside the engine: while the interpreter is on, each instruction of the
// subset (thumb_subset.h) is executed here with the code hook's bookkeeping (cycles, the loop
// probe's jumps, the deadline and requested stops), on registers held here; the first one
// outside the subset gives the registers back and the engine goes on from it.
#include "emu/cpu.h"
#include "emu/thumb_subset.h"

#include <array>
#include <bit>
#include <cstring>

namespace emu {

namespace {

constexpr uint32_t CONTROL_NPRIV = 1U << 0;
constexpr uint32_t CONTROL_SPSEL = 1U << 1;
constexpr uint32_t CONTROL_FPCA = 1U << 2;
constexpr uint32_t APSR_NZCV_BITS = 0xF0000000U;

} // namespace

// Flash and SRAM as the interpreter sees them: stores go to SRAM only.
class Cpu::SubsetAccess final : public SubsetMemory {
  public:
    explicit SubsetAccess(Cpu& cpu)
        : SubsetMemory(FLASH_BASE, cpu.flash_.data(), FLASH_SIZE, cpu.decoded_), cpu_(cpu) {}
    SubsetAccess(const SubsetAccess&) = delete;
    SubsetAccess& operator=(const SubsetAccess&) = delete;
    SubsetAccess(SubsetAccess&&) = delete;
    SubsetAccess& operator=(SubsetAccess&&) = delete;
    ~SubsetAccess() = default;

    // Each copy is of its own size: a narrow copy into a wider value stalls the load after it.
    [[nodiscard]] bool load(uint32_t address, unsigned size, uint32_t& value) const override {
        const uint8_t* p = cpu_.host_address(address, size);
        if (p == nullptr) {
            return false;
        }
        if (size == 4) {
            uint32_t word = 0;
            std::memcpy(&word, p, sizeof word);
            value = word;
        } else if (size == 2) {
            uint16_t half = 0;
            std::memcpy(&half, p, sizeof half);
            value = half;
        } else {
            value = *p;
        }
        return true;
    }
    [[nodiscard]] bool storable(uint32_t address, unsigned size) const override {
        const uint8_t* p = cpu_.host_address(address, size);
        return p != nullptr && p >= cpu_.sram_.data() && p < cpu_.sram_.data() + cpu_.sram_.size();
    }
    [[nodiscard]] bool device(uint32_t address) const override {
        return in_register_space(address);
    }

  private:
    const Cpu& cpu_;
};

namespace {

// PUSH and POP: the words in ascending register order, below SP or from it (both checked when
// the instruction was evaluated); a popped PC is the effect's next_pc already.
template <typename Store>
void transfer_multiple(const SubsetEffect& e, CoreRegisters& regs, const SubsetMemory& memory,
                       Store store) {
    const auto bytes = 4U * static_cast<uint32_t>(std::popcount(e.list));
    uint32_t address = e.pops ? regs.sp : regs.sp - bytes;
    for (unsigned n = 0; n < 16; ++n) {
        if ((e.list & (1U << n)) == 0) {
            continue;
        }
        uint32_t& slot = n < regs.r.size() ? regs.r.at(n) : regs.lr;
        if (!e.pops) {
            store(address, slot);
        } else if (n != 15) {
            (void)memory.load(address, 4, slot);
        }
        address += 4U;
    }
    regs.sp = e.pops ? regs.sp + bytes : regs.sp - bytes;
}

} // namespace

void Cpu::interpret(bool on) {
    interpreting_ = on;
    if (!on) {
        release_registers();
    }
}

std::optional<StopInfo> Cpu::interpret_run() {
    if (!interpreting_ || watching() || !hold_registers()) {
        return std::nullopt;
    }
    const SubsetAccess memory(*this);
    CoreRegisters& regs = held_.regs;
    regs.xpsr |= XPSR_THUMB; // as the engine starts, at PC | 1
    HookState& s = hook_;
    for (;;) {
        auto effect = evaluate(regs, memory);
        if (effect && breaks_at(regs.pc)) {
            effect.reset(); // left to the engine, whose hook stops before it
        }
        if (uint32_t insn = 0; !effect && !memory.fetch(regs.pc, insn)) {
            interpreting_ = false; // a fetch the engine faults on, before its hook
            return std::nullopt;
        }
        // As the code hook does before an instruction executes (no subset instruction can lower
        // the execution priority or divide).
        const uint32_t pc = regs.pc;
        ++s.cycles;
        s.last_pc = pc;
        const bool jumped = pc != s.next_sequential;
        s.next_sequential = pc + (effect ? effect->length : 2U);
        if (jumped && s.probe.on_jump(pc, s.cycles - 1)) {
            --s.cycles;
            return StopInfo{Stop::LoopHead};
        }
        if (s.cycles > s.deadline || s.checks.stop) {
            --s.cycles;
            return StopInfo{s.checks.stop ? Stop::Requested : Stop::Deadline};
        }
        if (!effect) {
            // The engine executes it, its hook counting it again; the probe has seen the jump.
            --s.cycles;
            s.next_sequential = pc;
            interpreting_ = false;
            return std::nullopt;
        }
        if (s.counts != nullptr) {
            s.counts->ran(pc, [&regs](unsigned n) {
                return n == ExecutionCounts::XPSR ? regs.xpsr : regs.r.at(n);
            });
        }
        if (effect->device && effect->stores) {
            bus_.write(effect->address, effect->size, effect->data);
        } else if (effect->device) {
            effect->value = bus_.read(effect->address, effect->size);
        } else if (effect->stores) {
            interpreted_store(effect->address, effect->size, effect->data);
        } else if (effect->list != 0) {
            transfer_multiple(*effect, regs, memory, [this](uint32_t address, uint32_t word) {
                interpreted_store(address, 4, word);
            });
        }
        apply(*effect, regs);
        ++interpreted_;
        if (effect->kind == SubsetEffect::Kind::ExceptionReturn) {
            return StopInfo{Stop::ExceptionReturn, effect->value};
        }
        if (effect->kind == SubsetEffect::Kind::Sleep) {
            return StopInfo{Stop::Wfi};
        }
    }
}

// As the write hook sees a store: a change while the probe checks a round is noted. The engine
// may hold code translated from those bytes, if it ever ran code from SRAM.
void Cpu::interpreted_store(uint32_t address, unsigned size, uint32_t data) {
    auto* p = const_cast<uint8_t*>(host_address(address, size));
    if (hook_.probe.state() == LoopProbe::State::Probing && std::memcmp(p, &data, size) != 0) {
        hook_.memory_changed = true;
    }
    std::memcpy(p, &data, size);
    if (hook_.ran_outside_flash) {
        uc_ctl_remove_cache(uc_, uint64_t{address}, uint64_t{address} + size);
    }
}

bool Cpu::hold_registers() {
    if (held_.held) {
        return true;
    }
    const CoreRegisters regs = registers();
    if ((regs.control & (CONTROL_NPRIV | CONTROL_SPSEL)) != 0) {
        return false;
    }
    held_.psp = reg(UC_ARM_REG_PSP);
    held_.regs = regs;
    held_.held = true;
    return true;
}

void Cpu::release_registers() {
    if (!held_.held) {
        return;
    }
    held_.held = false;
    const CoreRegisters& r = held_.regs;
    // In this order: CONTROL before IPSR (SPSEL is clear either way), the flags once more to make
    // the engine read IPSR, the stack pointers in the mode now in force, PC last.
    constexpr size_t COUNT = 13 + 1 + 32 + 7;
    std::array<int, COUNT> ids{};
    std::array<uint32_t, COUNT> values{};
    size_t n = 0;
    const auto put = [&](int id, uint32_t value) {
        ids.at(n) = id;
        values.at(n) = value;
        ++n;
    };
    for (size_t i = 0; i < r.r.size(); ++i) {
        put(UC_ARM_REG_R0 + static_cast<int>(i), r.r.at(i));
    }
    put(UC_ARM_REG_LR, r.lr);
    for (size_t i = 0; i < r.s.size(); ++i) {
        put(UC_ARM_REG_S0 + static_cast<int>(i), r.s.at(i));
    }
    put(UC_ARM_REG_FPSCR, r.fpscr);
    put(UC_ARM_REG_CONTROL, r.control);
    put(UC_ARM_REG_XPSR_NZCVQG, r.xpsr);
    put(UC_ARM_REG_APSR_NZCV, r.xpsr & APSR_NZCV_BITS);
    put(UC_ARM_REG_MSP, r.sp);
    put(UC_ARM_REG_PSP, held_.psp);
    put(UC_ARM_REG_PC, r.pc | ((r.xpsr & XPSR_THUMB) >> 24U));
    std::array<void*, COUNT> pointers{};
    for (size_t i = 0; i < COUNT; ++i) {
        pointers.at(i) = &values.at(i);
    }
    uc_reg_write_batch(uc_, ids.data(), pointers.data(), static_cast<int>(COUNT));
}

bool Cpu::held_value(int id, uint32_t& value) const {
    const CoreRegisters& r = held_.regs;
    if (id >= UC_ARM_REG_R0 && id <= UC_ARM_REG_R12) {
        value = r.r.at(static_cast<size_t>(id - UC_ARM_REG_R0));
        return true;
    }
    if (id >= UC_ARM_REG_S0 && id <= UC_ARM_REG_S31) {
        value = r.s.at(static_cast<size_t>(id - UC_ARM_REG_S0));
        return true;
    }
    if (id == UC_ARM_REG_APSR_NZCV) {
        value = r.xpsr & APSR_NZCV_BITS;
        return true;
    }
    const uint32_t* slot = nullptr;
    switch (id) {
    case UC_ARM_REG_SP:
    case UC_ARM_REG_MSP:
        slot = &r.sp;
        break;
    case UC_ARM_REG_PSP:
        slot = &held_.psp;
        break;
    case UC_ARM_REG_LR:
        slot = &r.lr;
        break;
    case UC_ARM_REG_PC:
        slot = &r.pc;
        break;
    case UC_ARM_REG_XPSR:
        slot = &r.xpsr;
        break;
    case UC_ARM_REG_FPSCR:
        slot = &r.fpscr;
        break;
    case UC_ARM_REG_PRIMASK:
        slot = &r.primask;
        break;
    case UC_ARM_REG_BASEPRI:
        slot = &r.basepri;
        break;
    case UC_ARM_REG_FAULTMASK:
        slot = &r.faultmask;
        break;
    case UC_ARM_REG_CONTROL:
        slot = &r.control;
        break;
    default:
        return false;
    }
    value = *slot;
    return true;
}

// What the engine keeps as written; the rest (a value it would mask, a mode it would switch)
// is left to it.
bool Cpu::hold_write(int id, uint32_t value) {
    CoreRegisters& r = held_.regs;
    if (id >= UC_ARM_REG_R0 && id <= UC_ARM_REG_R12) {
        r.r.at(static_cast<size_t>(id - UC_ARM_REG_R0)) = value;
        return true;
    }
    if (id >= UC_ARM_REG_S0 && id <= UC_ARM_REG_S31) {
        r.s.at(static_cast<size_t>(id - UC_ARM_REG_S0)) = value;
        return true;
    }
    if (id == UC_ARM_REG_XPSR_NZCVQG) {
        r.xpsr = value;
        return true;
    }
    uint32_t* slot = nullptr;
    bool kept = true;
    switch (id) {
    case UC_ARM_REG_LR:
        slot = &r.lr;
        break;
    case UC_ARM_REG_PC: // bit 0 is EPSR.T, as the engine takes it
        r.pc = value & ~1U;
        r.xpsr = (r.xpsr & ~XPSR_THUMB) | ((value & 1U) << 24U);
        return true;
    case UC_ARM_REG_SP:
    case UC_ARM_REG_MSP:
        slot = &r.sp, kept = (value & 3U) == 0;
        break;
    case UC_ARM_REG_PSP:
        slot = &held_.psp, kept = (value & 3U) == 0;
        break;
    case UC_ARM_REG_CONTROL:
        slot = &r.control, kept = (value & ~CONTROL_FPCA) == 0;
        break;
    case UC_ARM_REG_FPSCR:
        slot = &r.fpscr, kept = value == r.fpscr;
        break;
    default:
        return false;
    }
    if (kept) {
        *slot = value;
    }
    return kept;
}

} // namespace emu
