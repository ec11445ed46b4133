#include "emu/scb.h"

namespace emu {

namespace {

constexpr uint32_t CPUID_CORTEX_M4_R0P1 = 0x410FC241U;
constexpr uint32_t ICTR_INTLINESNUM = 2; // 96 interrupt lines implemented in groups of 32

// ICSR
constexpr Field ICSR_VECTACTIVE{0, 0x1FFU};
constexpr Field ICSR_RETTOBASE = bit(11);
constexpr Field ICSR_VECTPENDING{12, 0x1FFU};
constexpr Field ICSR_ISRPENDING = bit(22);
constexpr Field ICSR_PENDSTCLR = bit(25);
constexpr Field ICSR_PENDSTSET = bit(26);
constexpr Field ICSR_PENDSVCLR = bit(27);
constexpr Field ICSR_PENDSVSET = bit(28);
constexpr Field ICSR_NMIPENDSET = bit(31);
constexpr uint32_t ICSR_WRITABLE = ICSR_PENDSTCLR.mask() | ICSR_PENDSTSET.mask() |
                                   ICSR_PENDSVCLR.mask() | ICSR_PENDSVSET.mask() |
                                   ICSR_NMIPENDSET.mask();

// VTOR: a 512-byte aligned table on this part.
constexpr Field VTOR_TBLOFF{9, 0x1FFFFFU};

// AIRCR: writes without the key are ignored; reads show its complement.
constexpr Field AIRCR_SYSRESETREQ = bit(2);
constexpr Field AIRCR_PRIGROUP{8, 0x7U};
constexpr Field AIRCR_VECTKEY{16, 0xFFFFU};
constexpr uint32_t AIRCR_VECTKEY_VALUE = 0x05FAU;
constexpr uint32_t AIRCR_VECTKEYSTAT = 0xFA05U;

constexpr Field SCR_SLEEPONEXIT = bit(1);
constexpr Field SCR_SLEEPDEEP = bit(2);
constexpr Field SCR_SEVONPEND = bit(4);

constexpr Field CCR_NONBASETHRDENA = bit(0);
constexpr Field CCR_USERSETMPEND = bit(1);
constexpr Field CCR_UNALIGN_TRP = bit(3);
constexpr Field CCR_DIV_0_TRP = bit(4);
constexpr Field CCR_BFHFNMIGN = bit(8);
constexpr Field CCR_STKALIGN = bit(9); // fixed to 1
constexpr uint32_t CCR_WRITABLE = CCR_NONBASETHRDENA.mask() | CCR_USERSETMPEND.mask() |
                                  CCR_UNALIGN_TRP.mask() | CCR_DIV_0_TRP.mask() |
                                  CCR_BFHFNMIGN.mask();

// SHPR1..3: a priority byte for each of exceptions 4 to 15.
constexpr uint32_t SHPR_WORDS = 3;
constexpr uint32_t SHPR_FIRST_EXCEPTION = 4;
constexpr uint32_t BYTES_PER_WORD = 4;
constexpr Field BYTE{0, 0xFFU};

// SHCSR: active and pended bits of the system exceptions, and the fault enables.
struct ShcsrBit {
    Field field;
    int number;
    bool pended;
};
constexpr ShcsrBit SHCSR_BITS[] = {
    {bit(0), exc::MEM_MANAGE, false},    {bit(1), exc::BUS_FAULT, false},
    {bit(3), exc::USAGE_FAULT, false},   {bit(7), exc::SVCALL, false},
    {bit(8), exc::DEBUG_MONITOR, false}, {bit(10), exc::PENDSV, false},
    {bit(11), exc::SYSTICK, false},      {bit(12), exc::USAGE_FAULT, true},
    {bit(13), exc::MEM_MANAGE, true},    {bit(14), exc::BUS_FAULT, true},
    {bit(15), exc::SVCALL, true},
};
constexpr Field SHCSR_MEMFAULTENA = bit(16);
constexpr Field SHCSR_BUSFAULTENA = bit(17);
constexpr Field SHCSR_USGFAULTENA = bit(18);
constexpr uint32_t ALL = 0xFFFFFFFFU;

// CPACR: CP10 and CP11, the FPU.
constexpr Field CPACR_CP10{20, 0x3U};
constexpr Field CPACR_CP11{22, 0x3U};
constexpr Field CPACR_CP10_PRIVILEGED = bit(20);

// FP extension.
constexpr Field FPCCR_LSPEN = bit(30);
constexpr Field FPCCR_ASPEN = bit(31);
constexpr Field FPCAR_ADDRESS{3, 0x1FFFFFFFU};
constexpr Field FPDSCR_RMODE{22, 0x3U};
constexpr Field FPDSCR_FZ = bit(24);
constexpr Field FPDSCR_DN = bit(25);
constexpr Field FPDSCR_AHP = bit(26);
constexpr uint32_t FPDSCR_WRITABLE =
    FPDSCR_RMODE.mask() | FPDSCR_FZ.mask() | FPDSCR_DN.mask() | FPDSCR_AHP.mask();

constexpr Field byte_lane(uint32_t b) {
    constexpr uint32_t BITS_PER_BYTE = 8;
    return {BITS_PER_BYTE * b, BYTE.width_mask};
}

constexpr int shpr_exception(uint32_t index, uint32_t b) {
    return static_cast<int>(SHPR_FIRST_EXCEPTION + index * BYTES_PER_WORD + b);
}

} // namespace

Scb::Scb(Context& context) : ctx_(context) {
    reset_registers();
}

Scb::Table Scb::registers() {
    static constexpr Register<Scb> TABLE[] = {
        {.offset = 0x004, .name = "ICTR", .reset = ICTR_INTLINESNUM},
        {.offset = 0x008, .name = "ACTLR"},
        {.offset = 0xD00, .name = "CPUID", .reset = CPUID_CORTEX_M4_R0P1},
        {.offset = 0xD04,
         .name = "ICSR",
         .writable = ICSR_WRITABLE,
         .on_read = &Scb::read_icsr,
         .on_write = &Scb::write_icsr},
        {.offset = 0xD08, .name = "VTOR", .writable = VTOR_TBLOFF.mask(), .word = &Scb::vtor_},
        {.offset = 0xD0C,
         .name = "AIRCR",
         .writable = AIRCR_SYSRESETREQ.mask() | AIRCR_PRIGROUP.mask() | AIRCR_VECTKEY.mask(),
         .on_read = &Scb::read_aircr,
         .on_write = &Scb::write_aircr},
        {.offset = 0xD10,
         .name = "SCR",
         .writable = SCR_SLEEPONEXIT.mask() | SCR_SLEEPDEEP.mask() | SCR_SEVONPEND.mask(),
         .word = &Scb::scr_,
         .on_write = &Scb::write_scr},
        {.offset = 0xD14,
         .name = "CCR",
         .reset = CCR_STKALIGN.mask(),
         .writable = CCR_WRITABLE,
         .word = &Scb::ccr_,
         .on_write = &Scb::write_ccr},
        {.offset = 0xD18,
         .name = "SHPR",
         .writable = ALL,
         .on_read = &Scb::read_shpr,
         .on_write = &Scb::write_shpr,
         .count = SHPR_WORDS},
        {.offset = 0xD24,
         .name = "SHCSR",
         .writable = ALL,
         .on_read = &Scb::read_shcsr,
         .on_write = &Scb::write_shcsr},
        {.offset = 0xD28,
         .name = "CFSR",
         .writable = ALL,
         .word = &Scb::cfsr_,
         .on_write = &Scb::write_cfsr},
        {.offset = 0xD2C,
         .name = "HFSR",
         .writable = ALL,
         .word = &Scb::hfsr_,
         .on_write = &Scb::write_hfsr},
        {.offset = 0xD38,
         .name = "BFAR",
         .writable = ALL,
         .word = &Scb::bfar_,
         .on_write = &Scb::write_bfar},
        {.offset = 0xD88,
         .name = "CPACR",
         .writable = CPACR_CP10.mask() | CPACR_CP11.mask(),
         .word = &Scb::cpacr_},
        {.offset = 0xF34,
         .name = "FPCCR",
         .reset = FPCCR_ASPEN.mask() | FPCCR_LSPEN.mask(),
         .writable = FPCCR_ASPEN.mask() | FPCCR_LSPEN.mask() | fpccr::FRAME_STATE,
         .word = &Scb::fpccr_,
         .on_write = &Scb::write_fpccr},
        {.offset = 0xF38,
         .name = "FPCAR",
         .writable = FPCAR_ADDRESS.mask(),
         .word = &Scb::fpcar_,
         .on_write = &Scb::write_fpcar},
        {.offset = 0xF3C,
         .name = "FPDSCR",
         .writable = FPDSCR_WRITABLE,
         .word = &Scb::fpdscr_,
         .on_write = &Scb::write_fpdscr},
    };
    return TABLE;
}

bool Scb::fpu_enabled() const {
    return CPACR_CP10_PRIVILEGED.is_set(cpacr_);
}

bool Scb::sleep_on_exit() const {
    return SCR_SLEEPONEXIT.is_set(scr_);
}

bool Scb::lazy_stacking() const {
    return FPCCR_LSPEN.is_set(fpccr_);
}

void Scb::reserve_fp_context(uint32_t address, uint32_t state) {
    fpcar_ = address & FPCAR_ADDRESS.mask();
    fpccr_ = (fpccr_ & ~fpccr::FRAME_STATE) | (state & fpccr::FRAME_STATE);
}

uint32_t Scb::read_icsr(uint32_t /*index*/) const {
    const Nvic& nvic = ctx_.nvic;
    uint32_t value = ICSR_VECTACTIVE.val(static_cast<uint32_t>(nvic.current()));
    if (nvic.active_count() <= 1) {
        value |= ICSR_RETTOBASE.mask();
    }
    value |= static_cast<uint32_t>(nvic.highest_pending()) << ICSR_VECTPENDING.shift;
    for (int n = exc::FIRST_IRQ; n < exc::COUNT; ++n) {
        if (nvic.pending(n)) {
            value |= ICSR_ISRPENDING.mask();
            break;
        }
    }
    value |= ICSR_PENDSTSET.val(static_cast<uint32_t>(nvic.pending(exc::SYSTICK)));
    value |= ICSR_PENDSVSET.val(static_cast<uint32_t>(nvic.pending(exc::PENDSV)));
    value |= ICSR_NMIPENDSET.val(static_cast<uint32_t>(nvic.pending(exc::NMI)));
    return value;
}

void Scb::write_icsr(const WriteAccess& access) {
    Nvic& nvic = ctx_.nvic;
    const uint32_t value = access.value;
    if (ICSR_PENDSTCLR.is_set(value)) {
        nvic.set_pending(exc::SYSTICK, false);
    }
    if (ICSR_PENDSTSET.is_set(value)) {
        nvic.set_pending(exc::SYSTICK, true);
    }
    if (ICSR_PENDSVCLR.is_set(value)) {
        nvic.set_pending(exc::PENDSV, false);
    }
    if (ICSR_PENDSVSET.is_set(value)) {
        nvic.set_pending(exc::PENDSV, true);
    }
    if (ICSR_NMIPENDSET.is_set(value)) {
        nvic.set_pending(exc::NMI, true);
    }
    ctx_.notify();
}

uint32_t Scb::read_aircr(uint32_t /*index*/) const {
    return AIRCR_VECTKEY.val(AIRCR_VECTKEYSTAT) | AIRCR_PRIGROUP.val(ctx_.nvic.prigroup());
}

void Scb::write_aircr(const WriteAccess& access) {
    const uint32_t value = access.value;
    if (AIRCR_VECTKEY.get(value) != AIRCR_VECTKEY_VALUE) {
        return;
    }
    ctx_.nvic.set_prigroup(AIRCR_PRIGROUP.get(value));
    reset_requested_ = reset_requested_ || AIRCR_SYSRESETREQ.is_set(value);
    ctx_.notify();
}

void Scb::write_scr(const WriteAccess& access) {
    scr_ = access.value & access.writable;
}

void Scb::write_ccr(const WriteAccess& access) {
    ccr_ = (access.value & access.writable) | CCR_STKALIGN.mask();
    ctx_.notify(); // the core checks divides and alignment by what CCR holds when it starts
}

bool Scb::divide_by_zero_traps() const {
    return CCR_DIV_0_TRP.is_set(ccr_);
}

bool Scb::unaligned_traps() const {
    return CCR_UNALIGN_TRP.is_set(ccr_);
}

uint32_t Scb::read_shpr(uint32_t index) const {
    uint32_t word = 0;
    for (uint32_t b = 0; b < BYTES_PER_WORD; ++b) {
        word |= byte_lane(b).val(ctx_.nvic.priority_byte(shpr_exception(index, b)));
    }
    return word;
}

void Scb::write_shpr(const WriteAccess& access) {
    for (uint32_t b = 0; b < BYTES_PER_WORD; ++b) {
        if (byte_lane(b).is_set(access.lanes)) {
            ctx_.nvic.set_priority(shpr_exception(access.index, b),
                                   static_cast<uint8_t>(byte_lane(b).get(access.value)));
        }
    }
    ctx_.notify();
}

uint32_t Scb::read_shcsr(uint32_t /*index*/) const {
    const Nvic& nvic = ctx_.nvic;
    uint32_t value = 0;
    for (const ShcsrBit& b : SHCSR_BITS) {
        const bool set = b.pended ? nvic.pending(b.number) : nvic.active(b.number);
        value |= b.field.val(static_cast<uint32_t>(set));
    }
    value |= SHCSR_MEMFAULTENA.val(static_cast<uint32_t>(nvic.enabled(exc::MEM_MANAGE)));
    value |= SHCSR_BUSFAULTENA.val(static_cast<uint32_t>(nvic.enabled(exc::BUS_FAULT)));
    value |= SHCSR_USGFAULTENA.val(static_cast<uint32_t>(nvic.enabled(exc::USAGE_FAULT)));
    return value;
}

void Scb::write_shcsr(const WriteAccess& access) {
    Nvic& nvic = ctx_.nvic;
    const uint32_t value = access.merged(read_shcsr(0));
    for (const ShcsrBit& b : SHCSR_BITS) {
        const bool set = b.field.is_set(value);
        if (b.pended) {
            nvic.set_pending(b.number, set);
        } else {
            nvic.set_active(b.number, set);
        }
    }
    nvic.set_enabled(exc::MEM_MANAGE, SHCSR_MEMFAULTENA.is_set(value));
    nvic.set_enabled(exc::BUS_FAULT, SHCSR_BUSFAULTENA.is_set(value));
    nvic.set_enabled(exc::USAGE_FAULT, SHCSR_USGFAULTENA.is_set(value));
    ctx_.notify();
}

// The fault status bits clear when written with 1.
void Scb::write_cfsr(const WriteAccess& access) {
    cfsr_ &= ~access.value;
}

void Scb::write_hfsr(const WriteAccess& access) {
    hfsr_ &= ~access.value;
}

void Scb::write_bfar(const WriteAccess& access) {
    bfar_ = access.value;
}

void Scb::write_fpccr(const WriteAccess& access) {
    fpccr_ = (access.value & access.writable) | (fpccr_ & ~access.writable);
}

void Scb::write_fpcar(const WriteAccess& access) {
    fpcar_ = access.value & access.writable;
}

void Scb::write_fpdscr(const WriteAccess& access) {
    fpdscr_ = access.value & access.writable;
}

void Scb::record_fault(uint32_t cfsr_bits, bool forced, std::optional<uint32_t> bfar) {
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
