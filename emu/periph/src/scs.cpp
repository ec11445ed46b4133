#include "emu/scs.h"

namespace emu {

namespace {

constexpr uint32_t CPUID_CORTEX_M4_R0P1 = 0x410FC241U;
constexpr uint32_t AIRCR_VECTKEY = 0x05FAU;
constexpr uint32_t AIRCR_VECTKEYSTAT = 0xFA050000U;
constexpr uint32_t COUNTFLAG = 1U << 16;
constexpr uint32_t RELOAD_MASK = 0x00FFFFFFU;
constexpr uint32_t VTOR_MASK = 0x3FFFFE00U; // 512-byte aligned table on this part
constexpr uint32_t NVIC_WORDS = (exc::IRQ_LINES + 31) / 32;

// SHCSR bit -> exception, for the active and pended bits.
struct ShcsrBit {
    uint32_t bit;
    int number;
    bool pended;
};
constexpr ShcsrBit SHCSR_BITS[] = {
    {0, exc::MEM_MANAGE, false}, {1, exc::BUS_FAULT, false},     {3, exc::USAGE_FAULT, false},
    {7, exc::SVCALL, false},     {8, exc::DEBUG_MONITOR, false}, {10, exc::PENDSV, false},
    {11, exc::SYSTICK, false},   {12, exc::USAGE_FAULT, true},   {13, exc::MEM_MANAGE, true},
    {14, exc::BUS_FAULT, true},  {15, exc::SVCALL, true},
};

} // namespace

std::optional<uint32_t> Scs::read(uint32_t offset) {
    if (offset >= 0x010 && offset < 0x020) {
        return read_systick(offset);
    }
    if (offset >= 0x100 && offset < 0x500) {
        return read_nvic(offset);
    }
    return read_scb(offset);
}

bool Scs::write(uint32_t offset, uint32_t value, uint32_t lanes) {
    if (offset >= 0x010 && offset < 0x020) {
        return write_systick(offset, value);
    }
    if ((offset >= 0x100 && offset < 0x500) || offset == 0xF00) {
        return write_nvic(offset, value, lanes);
    }
    return write_scb(offset, value, lanes);
}

bool Scs::read_is_pure(uint32_t offset) const {
    // The SysTick control (COUNTFLAG cleared on read) and counter change with every cycle.
    return offset != 0x010 && offset != 0x018;
}

// --- SysTick ---

uint32_t Scs::current_value() const {
    if ((csr_ & 1U) == 0) {
        return base_value_;
    }
    const Cycles k = ticks_now() - base_tick_;
    if (k <= base_value_) {
        return static_cast<uint32_t>(base_value_ - k);
    }
    if (rvr_ == 0) {
        return 0;
    }
    const Cycles since_reload = k - base_value_ - 1U;
    return static_cast<uint32_t>(rvr_ - since_reload % (static_cast<Cycles>(rvr_) + 1U));
}

void Scs::rebase(uint32_t value) {
    base_value_ = value;
    base_tick_ = ticks_now();
    schedule_wrap();
}

void Scs::schedule_wrap() {
    ctx_.scheduler.cancel(wrap_event_);
    wrap_event_ = 0;
    if ((csr_ & 1U) == 0) {
        return;
    }
    // The next count from 1 to 0.
    if (base_value_ > 0) {
        wrap_tick_ = base_tick_ + base_value_;
    } else if (rvr_ > 0) {
        wrap_tick_ = base_tick_ + 1U + rvr_;
    } else {
        return;
    }
    const Picoseconds at = ctx_.timebase.ps_at(wrap_tick_ * divider());
    wrap_event_ = ctx_.scheduler.at(
        at, [this](Picoseconds) { on_wrap(); }, false);
}

void Scs::on_wrap() {
    wrap_event_ = 0;
    csr_ |= COUNTFLAG;
    if ((csr_ & 2U) != 0) {
        ctx_.pend(exc::SYSTICK);
    }
    base_tick_ = wrap_tick_;
    base_value_ = 0;
    schedule_wrap();
}

void Scs::core_clock_changed() {
    schedule_wrap();
}

std::optional<uint32_t> Scs::read_systick(uint32_t offset) {
    switch (offset) {
    case 0x010: {
        const uint32_t value = csr_;
        csr_ &= ~COUNTFLAG;
        return value;
    }
    case 0x014:
        return rvr_;
    case 0x018:
        return current_value();
    default:
        return 0x00000000U; // CALIB: no reference calibration given
    }
}

bool Scs::write_systick(uint32_t offset, uint32_t value) {
    switch (offset) {
    case 0x010: {
        const uint32_t value_now = current_value();
        csr_ = (csr_ & COUNTFLAG) | (value & 7U);
        rebase(value_now);
        return true;
    }
    case 0x014: {
        const uint32_t value_now = current_value();
        rvr_ = value & RELOAD_MASK;
        rebase(value_now);
        return true;
    }
    case 0x018:
        csr_ &= ~COUNTFLAG;
        rebase(0);
        return true;
    default:
        return false;
    }
}

// --- NVIC ---

std::optional<uint32_t> Scs::read_nvic(uint32_t offset) const {
    const Nvic& nvic = ctx_.nvic;
    if (offset >= 0x400) {
        uint32_t word = 0;
        for (uint32_t b = 0; b < 4; ++b) {
            const uint32_t irq = offset - 0x400 + b;
            if (irq < exc::IRQ_LINES) {
                word |= static_cast<uint32_t>(
                            nvic.priority_byte(exc::FIRST_IRQ + static_cast<int>(irq)))
                        << (8U * b);
            }
        }
        return word;
    }
    const uint32_t group = (offset & 0x7FU) / 4U;
    if (group >= NVIC_WORDS) {
        return 0U;
    }
    uint32_t word = 0;
    for (uint32_t bit = 0; bit < 32; ++bit) {
        const uint32_t irq = group * 32U + bit;
        if (irq >= exc::IRQ_LINES) {
            break;
        }
        const int n = exc::FIRST_IRQ + static_cast<int>(irq);
        bool set = false;
        switch (offset & 0x780U) {
        case 0x100:
        case 0x180:
            set = nvic.enabled(n);
            break;
        case 0x200:
        case 0x280:
            set = nvic.pending(n);
            break;
        case 0x300:
            set = nvic.active(n);
            break;
        default:
            return std::nullopt;
        }
        word |= static_cast<uint32_t>(set) << bit;
    }
    return word;
}

bool Scs::write_nvic(uint32_t offset, uint32_t value, uint32_t lanes) {
    Nvic& nvic = ctx_.nvic;
    if (offset == 0xF00) { // STIR
        if ((value & 0x1FFU) < exc::IRQ_LINES) {
            ctx_.pend(exc::FIRST_IRQ + static_cast<int>(value & 0x1FFU));
        }
        return true;
    }
    if (offset >= 0x400) {
        for (uint32_t b = 0; b < 4; ++b) {
            const uint32_t irq = offset - 0x400 + b;
            if ((lanes >> (8U * b) & 0xFFU) != 0 && irq < exc::IRQ_LINES) {
                nvic.set_priority(exc::FIRST_IRQ + static_cast<int>(irq),
                                  static_cast<uint8_t>(value >> (8U * b)));
            }
        }
        ctx_.notify();
        return true;
    }
    if ((offset & 0x780U) == 0x300) {
        return true; // IABR is read-only
    }
    const uint32_t group = (offset & 0x7FU) / 4U;
    for (uint32_t bit = 0; bit < 32 && group < NVIC_WORDS; ++bit) {
        const uint32_t irq = group * 32U + bit;
        if (irq >= exc::IRQ_LINES || ((value >> bit) & 1U) == 0) {
            continue;
        }
        const int n = exc::FIRST_IRQ + static_cast<int>(irq);
        switch (offset & 0x780U) {
        case 0x100:
            nvic.set_enabled(n, true);
            break;
        case 0x180:
            nvic.set_enabled(n, false);
            break;
        case 0x200:
            nvic.set_pending(n, true);
            break;
        default: // 0x280
            nvic.set_pending(n, nvic.level(static_cast<int>(irq)));
            break;
        }
    }
    ctx_.notify();
    return true;
}

// --- SCB ---

uint32_t Scs::icsr() const {
    const Nvic& nvic = ctx_.nvic;
    auto value = static_cast<uint32_t>(nvic.current()); // VECTACTIVE
    if (nvic.active_count() <= 1) {
        value |= 1U << 11; // RETTOBASE
    }
    value |= static_cast<uint32_t>(nvic.highest_pending()) << 12;
    for (int n = exc::FIRST_IRQ; n < exc::COUNT; ++n) {
        if (nvic.pending(n)) {
            value |= 1U << 22; // ISRPENDING
            break;
        }
    }
    value |= static_cast<uint32_t>(nvic.pending(exc::SYSTICK)) << 26;
    value |= static_cast<uint32_t>(nvic.pending(exc::PENDSV)) << 28;
    value |= static_cast<uint32_t>(nvic.pending(exc::NMI)) << 31;
    return value;
}

void Scs::write_icsr(uint32_t value) {
    Nvic& nvic = ctx_.nvic;
    if ((value & (1U << 25)) != 0) {
        nvic.set_pending(exc::SYSTICK, false);
    }
    if ((value & (1U << 26)) != 0) {
        nvic.set_pending(exc::SYSTICK, true);
    }
    if ((value & (1U << 27)) != 0) {
        nvic.set_pending(exc::PENDSV, false);
    }
    if ((value & (1U << 28)) != 0) {
        nvic.set_pending(exc::PENDSV, true);
    }
    if ((value & (1U << 31)) != 0) {
        nvic.set_pending(exc::NMI, true);
    }
    ctx_.notify();
}

uint32_t Scs::shcsr() const {
    const Nvic& nvic = ctx_.nvic;
    uint32_t value = 0;
    for (const ShcsrBit& b : SHCSR_BITS) {
        const bool set = b.pended ? nvic.pending(b.number) : nvic.active(b.number);
        value |= static_cast<uint32_t>(set) << b.bit;
    }
    value |= static_cast<uint32_t>(nvic.enabled(exc::MEM_MANAGE)) << 16;
    value |= static_cast<uint32_t>(nvic.enabled(exc::BUS_FAULT)) << 17;
    value |= static_cast<uint32_t>(nvic.enabled(exc::USAGE_FAULT)) << 18;
    return value;
}

void Scs::write_shcsr(uint32_t value) {
    Nvic& nvic = ctx_.nvic;
    for (const ShcsrBit& b : SHCSR_BITS) {
        const bool set = ((value >> b.bit) & 1U) != 0;
        if (b.pended) {
            nvic.set_pending(b.number, set);
        } else {
            nvic.set_active(b.number, set);
        }
    }
    nvic.set_enabled(exc::MEM_MANAGE, (value & (1U << 16)) != 0);
    nvic.set_enabled(exc::BUS_FAULT, (value & (1U << 17)) != 0);
    nvic.set_enabled(exc::USAGE_FAULT, (value & (1U << 18)) != 0);
    ctx_.notify();
}

std::optional<uint32_t> Scs::read_scb(uint32_t offset) const {
    const Nvic& nvic = ctx_.nvic;
    if (offset >= 0xD18 && offset < 0xD24) {
        uint32_t word = 0;
        for (uint32_t b = 0; b < 4; ++b) {
            const int n = static_cast<int>(offset - 0xD18 + b) + 4;
            word |= static_cast<uint32_t>(nvic.priority_byte(n)) << (8U * b);
        }
        return word;
    }
    switch (offset) {
    case 0x004:
        return 2U; // ICTR: 96 interrupt lines implemented in groups of 32
    case 0x008:
        return 0U; // ACTLR
    case 0xD00:
        return CPUID_CORTEX_M4_R0P1;
    case 0xD04:
        return icsr();
    case 0xD08:
        return vtor_;
    case 0xD0C:
        return AIRCR_VECTKEYSTAT | (nvic.prigroup() << 8);
    case 0xD10:
        return scr_;
    case 0xD14:
        return ccr_;
    case 0xD24:
        return shcsr();
    case 0xD28:
        return cfsr_;
    case 0xD2C:
        return hfsr_;
    case 0xD38:
        return bfar_;
    case 0xD88:
        return cpacr_;
    case 0xF34:
        return fpccr_;
    case 0xF38:
        return fpcar_;
    case 0xF3C:
        return fpdscr_;
    default:
        return std::nullopt;
    }
}

bool Scs::write_scb(uint32_t offset, uint32_t value, uint32_t lanes) {
    Nvic& nvic = ctx_.nvic;
    if (offset >= 0xD18 && offset < 0xD24) {
        for (uint32_t b = 0; b < 4; ++b) {
            const int n = static_cast<int>(offset - 0xD18 + b) + 4;
            if ((lanes >> (8U * b) & 0xFFU) != 0) {
                nvic.set_priority(n, static_cast<uint8_t>(value >> (8U * b)));
            }
        }
        ctx_.notify();
        return true;
    }
    switch (offset) {
    case 0xD04:
        write_icsr(value);
        return true;
    case 0xD08:
        vtor_ = merge(vtor_, value, lanes) & VTOR_MASK;
        return true;
    case 0xD0C:
        if ((value >> 16) == AIRCR_VECTKEY) {
            nvic.set_prigroup((value >> 8) & 7U);
            reset_requested_ = reset_requested_ || (value & 4U) != 0;
            ctx_.notify();
        }
        return true;
    case 0xD10:
        scr_ = value & 0x16U;
        return true;
    case 0xD14:
        ccr_ = (value & 0x31BU) | 0x200U;
        return true;
    case 0xD24:
        write_shcsr(merge(shcsr(), value, lanes));
        return true;
    case 0xD28:
        cfsr_ &= ~value;
        return true;
    case 0xD2C:
        hfsr_ &= ~value;
        return true;
    case 0xD38:
        bfar_ = value;
        return true;
    case 0xD88:
        cpacr_ = merge(cpacr_, value, lanes) & 0x00F00000U;
        return true;
    case 0xF34:
        fpccr_ = (value & 0xC0000000U) | (fpccr_ & 0x3FFFFFFFU);
        return true;
    case 0xF38:
        fpcar_ = value & ~7U;
        return true;
    case 0xF3C:
        fpdscr_ = value & 0x07C00000U;
        return true;
    default:
        return false;
    }
}

void Scs::record_fault(uint32_t cfsr_bits, bool forced, std::optional<uint32_t> bfar) {
    cfsr_ |= cfsr_bits;
    if (forced) {
        hfsr_ |= fault_status::HFSR_FORCED;
    }
    if (bfar) {
        bfar_ = *bfar;
        cfsr_ |= fault_status::CFSR_BFARVALID;
    }
}

} // namespace emu
