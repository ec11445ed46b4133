#include "emu/rcc.h"

#include "emu/rcc_fields.h"
#include "hal_rcc_math.h"

#include <string>

namespace emu {

using namespace rcc;

namespace {

constexpr uint32_t ALL = 0xFFFFFFFFU;

// CR: the bits software sets and clears, the ones it can only set, and the ready flags.
constexpr uint32_t CR_PLAIN = CR_MSION.mask() | CR_MSIPLLEN.mask() | CR_HSION.mask() |
                              CR_HSIKERON.mask() | CR_HSIASFS.mask() | CR_HSEON.mask() |
                              CR_HSEBYP.mask() | CR_PLLON.mask() | CR_PLLSAI1ON.mask();
constexpr uint32_t CR_SET_ONLY = CR_MSIRGSEL.mask() | CR_CSSON.mask();
constexpr uint32_t CR_READY = CR_MSIRDY.mask() | CR_HSIRDY.mask() | CR_HSERDY.mask() |
                              CR_PLLRDY.mask() | CR_PLLSAI1RDY.mask();
constexpr uint32_t MSI_RESET_RANGE = 6; // 4 MHz
constexpr uint32_t MSI_RANGE_MAX = 11;
constexpr uint32_t CR_RESET = CR_MSION.mask() | CR_MSIRDY.mask() | CR_MSIRANGE.val(MSI_RESET_RANGE);

// ICSCR: factory calibration, trimming as the reset leaves it.
constexpr Field ICSCR_MSICAL{0, 0xFFU};
constexpr Field ICSCR_MSITRIM{8, 0xFFU};
constexpr Field ICSCR_HSICAL{16, 0xFFU};
constexpr Field ICSCR_HSITRIM{24, 0x1FU};
constexpr uint32_t ICSCR_RESET =
    ICSCR_HSITRIM.val(0x10) | ICSCR_HSICAL.val(0x6E) | ICSCR_MSICAL.val(0x82);

constexpr uint32_t CFGR_WRITABLE = CFGR_SW.mask() | CFGR_HPRE.mask() | CFGR_PPRE1.mask() |
                                   CFGR_PPRE2.mask() | CFGR_STOPWUCK.mask() | CFGR_MCOSEL.mask() |
                                   CFGR_MCOPRE.mask();

// The P, Q and R output enables may change while a PLL runs; its dividers and source may not.
constexpr uint32_t PLL_OUTPUT_ENABLES =
    PLLCFGR_PLLPEN.mask() | PLLCFGR_PLLQEN.mask() | PLLCFGR_PLLREN.mask();
constexpr uint32_t PLLN_RESET = 16;
constexpr uint32_t PLLCFGR_RESET = PLLCFGR_PLLN.val(PLLN_RESET);

constexpr uint32_t CIER_WRITABLE =
    CIER_READY_IE.mask() | CIER_LSECSSIE.mask() | CIER_HSI48RDYIE.mask();

constexpr Field AHB1ENR_FLASHEN = bit(enable::FLASH.bit);
constexpr uint32_t CSR_RESET =
    CSR_PINRSTF.mask() | CSR_BORRSTF.mask() | CSR_MSISRANGE.val(MSI_RESET_RANGE);

// The values PLLN may take. (The frequencies the PLLs must keep are the chip's clock limits,
// checked over the whole tree whenever a setting changes.)
constexpr uint32_t PLLN_MIN = 8;
constexpr uint32_t PLLN_MAX = 86;

constexpr int RCC_IRQ = chip::RCC_IRQ;

// Start-up times. The oscillators' datasheet figures were not at hand; these are of the order
// they take (µs), long enough that a driver that does not poll is caught. The PLLs lock in the
// time the shared clock maths states.
constexpr Picoseconds MSI_STARTUP = 6'000'000;
constexpr Picoseconds HSI_STARTUP = 4'000'000;
constexpr Picoseconds HSI48_STARTUP = 6'000'000;
constexpr Picoseconds PLL_LOCK = Picoseconds{hal_math::PLL_LOCK_TIME_NS} * 1'000U;
constexpr Picoseconds STOP_DELAY = 500'000;
constexpr Picoseconds SWITCH_DELAY = 250'000;

} // namespace

Rcc::Rcc(Context& context, const ChipFaults& faults)
    : ctx_(context), faults_(faults), msi_{CR_MSION, CR_MSIRDY, CIFR_MSIRDYF, MSI_STARTUP, false},
      hsi_{CR_HSION, CR_HSIRDY, CIFR_HSIRDYF, HSI_STARTUP, false}, hse_{CR_HSEON, CR_HSERDY,
                                                                        CIFR_HSERDYF, 0, false},
      pll_{CR_PLLON, CR_PLLRDY, CIFR_PLLRDYF, PLL_LOCK, false}, pllsai1_{CR_PLLSAI1ON,
                                                                         CR_PLLSAI1RDY,
                                                                         CIFR_PLLSAI1RDYF, PLL_LOCK,
                                                                         false},
      hsi48_{CRRCR_HSI48ON, CRRCR_HSI48RDY, CIFR_HSI48RDYF, HSI48_STARTUP, true} {
    reset_registers();
}

Rcc::Table Rcc::registers() {
    constexpr auto CHECK_RESET = &Rcc::check_reset;
    static constexpr Register<Rcc> TABLE[] = {
        {.offset = 0x00,
         .name = "CR",
         .reset = CR_RESET,
         .writable = CR_PLAIN | CR_SET_ONLY | CR_MSIRANGE.mask(),
         .word = &Rcc::cr_,
         .on_write = &Rcc::write_cr},
        {.offset = 0x04,
         .name = "ICSCR",
         .reset = ICSCR_RESET,
         .writable = ICSCR_MSITRIM.mask() | ICSCR_HSITRIM.mask(),
         .word = &Rcc::icscr_},
        {.offset = 0x08,
         .name = "CFGR",
         .writable = CFGR_WRITABLE,
         .word = &Rcc::cfgr_,
         .on_write = &Rcc::write_cfgr},
        {.offset = 0x0C,
         .name = "PLLCFGR",
         .reset = PLLCFGR_RESET,
         .writable = ALL,
         .word = &Rcc::pllcfgr_,
         .before_write = &Rcc::check_pllcfgr},
        {.offset = 0x10,
         .name = "PLLSAI1CFGR",
         .reset = PLLCFGR_RESET,
         .writable = ALL,
         .word = &Rcc::pllsai1cfgr_,
         .before_write = &Rcc::check_pllsai1cfgr},
        {.offset = 0x18,
         .name = "CIER",
         .writable = CIER_WRITABLE,
         .word = &Rcc::cier_,
         .after_write = &Rcc::update_irq},
        {.offset = 0x1C, .name = "CIFR", .word = &Rcc::cifr_},
        {.offset = 0x20, .name = "CICR", .writable = CIER_WRITABLE, .on_write = &Rcc::write_cicr},
        {.offset = 0x28,
         .name = "AHB1RSTR",
         .writable = ALL,
         .word = &Rcc::ahb1rstr_,
         .before_write = CHECK_RESET},
        {.offset = 0x2C,
         .name = "AHB2RSTR",
         .writable = ALL,
         .word = &Rcc::ahb2rstr_,
         .before_write = CHECK_RESET},
        {.offset = 0x30,
         .name = "AHB3RSTR",
         .writable = ALL,
         .word = &Rcc::ahb3rstr_,
         .before_write = CHECK_RESET},
        {.offset = 0x38,
         .name = "APB1RSTR1",
         .writable = ALL,
         .word = &Rcc::apb1rstr1_,
         .before_write = CHECK_RESET},
        {.offset = 0x3C,
         .name = "APB1RSTR2",
         .writable = ALL,
         .word = &Rcc::apb1rstr2_,
         .before_write = CHECK_RESET},
        {.offset = 0x40,
         .name = "APB2RSTR",
         .writable = ALL,
         .word = &Rcc::apb2rstr_,
         .before_write = CHECK_RESET},
        {.offset = RCC_AHB1ENR,
         .name = "AHB1ENR",
         .reset = AHB1ENR_FLASHEN.mask(),
         .writable = ALL,
         .word = &Rcc::ahb1enr_},
        {.offset = RCC_AHB2ENR, .name = "AHB2ENR", .writable = ALL, .word = &Rcc::ahb2enr_},
        {.offset = 0x50, .name = "AHB3ENR", .writable = ALL, .word = &Rcc::ahb3enr_},
        {.offset = RCC_APB1ENR1, .name = "APB1ENR1", .writable = ALL, .word = &Rcc::apb1enr1_},
        {.offset = 0x5C, .name = "APB1ENR2", .writable = ALL, .word = &Rcc::apb1enr2_},
        {.offset = RCC_APB2ENR, .name = "APB2ENR", .writable = ALL, .word = &Rcc::apb2enr_},
        {.offset = 0x88, .name = "CCIPR", .writable = ALL, .word = &Rcc::ccipr_},
        {.offset = 0x90, .name = "BDCR", .writable = ALL, .word = &Rcc::bdcr_},
        // RMVF is a pulse that clears the reset flags.
        {.offset = 0x94,
         .name = "CSR",
         .reset = CSR_RESET,
         .writable = CSR_MSISRANGE.mask(),
         .word = &Rcc::csr_,
         .on_write = &Rcc::write_csr},
        {.offset = 0x98,
         .name = "CRRCR",
         .writable = CRRCR_HSI48ON.mask(),
         .word = &Rcc::crrcr_,
         .on_write = &Rcc::write_crrcr},
    };
    return TABLE;
}

bool Rcc::enabled(ClockEnable e) const {
    const uint32_t* reg = stored(e.enr_offset);
    return reg != nullptr && bit(e.bit).is_set(*reg);
}

void Rcc::write_cr(const WriteAccess& access) {
    const uint32_t value = access.merged(cr_);
    const uint32_t old = cr_;
    uint32_t next = (old & CR_READY) | (value & CR_PLAIN) | ((old | value) & CR_SET_ONLY);
    const bool range_writable = !CR_MSION.is_set(old) || CR_MSIRDY.is_set(old);
    next |= (range_writable ? value : old) & CR_MSIRANGE.mask();
    if (CR_MSIRANGE.get(value) > MSI_RANGE_MAX && range_writable) {
        ctx_.warnings.report("MSIRANGE above 11 is not allowed");
        next = CR_MSIRANGE.with(next, CR_MSIRANGE.get(old));
    }
    // A clock that feeds SYSCLK cannot be switched off.
    const uint32_t sws = sysclk_source();
    const uint32_t pllsrc = PLLCFGR_PLLSRC.get(pllcfgr_);
    if (sws == SW_MSI || (sws == SW_PLL && pllsrc == PLLSRC_MSI)) {
        next |= CR_MSION.mask();
    }
    if (sws == SW_HSI16 || (sws == SW_PLL && pllsrc == PLLSRC_HSI16)) {
        next |= CR_HSION.mask();
    }
    if (sws == SW_PLL) {
        next |= CR_PLLON.mask();
    }
    cr_ = next;
    for (Source* s : {&msi_, &hsi_, &hse_, &pll_, &pllsai1_}) {
        if (s->on.is_set(old) != s->on.is_set(next)) {
            switch_on_off(*s, s->on.is_set(next));
        }
    }
    core_clock_may_have_changed();
}

void Rcc::write_cfgr(const WriteAccess& access) {
    cfgr_ = access.apply(cfgr_);
    ctx_.scheduler.cancel(switch_event_);
    switch_event_ = 0;
    const uint32_t sw = CFGR_SW.get(cfgr_);
    if (sw != sysclk_source() && tree().ready(sw)) {
        switch_event_ = ctx_.scheduler.at(ctx_.now() + SWITCH_DELAY, [this](Picoseconds) {
            switch_event_ = 0;
            complete_switch();
        });
    }
    core_clock_may_have_changed();
}

void Rcc::check_pllcfgr(const WriteAccess& access) {
    check_pll_write(pllcfgr_, access, pll_, "PLLCFGR");
}

void Rcc::check_pllsai1cfgr(const WriteAccess& access) {
    check_pll_write(pllsai1cfgr_, access, pllsai1_, "PLLSAI1CFGR");
}

void Rcc::check_pll_write(uint32_t old, const WriteAccess& access, const Source& pll,
                          const char* which) {
    const uint32_t changed = (old ^ access.apply(old)) & ~PLL_OUTPUT_ENABLES;
    if (changed != 0 && (pll.on.is_set(cr_) || pll.ready.is_set(cr_))) {
        ctx_.warnings.report(std::string(which) + " written while that PLL is on");
    }
    ctx_.clock_settings_changed(); // an output switched on or off
}

void Rcc::write_cicr(const WriteAccess& access) {
    cifr_ &= ~access.bits();
    update_irq();
}

void Rcc::check_reset(const WriteAccess& access) {
    if (access.bits() != 0) {
        ctx_.warnings.report("RCC peripheral resets are not modelled");
    }
}

void Rcc::write_csr(const WriteAccess& access) {
    if (CSR_RMVF.is_set(access.bits())) {
        csr_ &= ~CSR_RESET_FLAGS.mask();
    }
    csr_ = access.apply(csr_);
}

void Rcc::write_crrcr(const WriteAccess& access) {
    const uint32_t old = crrcr_;
    crrcr_ = CRRCR_HSI48ON.with(crrcr_, CRRCR_HSI48ON.get(access.bits()));
    if (CRRCR_HSI48ON.is_set(old) != CRRCR_HSI48ON.is_set(crrcr_)) {
        switch_on_off(hsi48_, CRRCR_HSI48ON.is_set(crrcr_));
    }
}

bool Rcc::can_lock(const Source& source) const {
    if (&source == &hse_) {
        return false; // no crystal or external clock on the board
    }
    if (&source == &pll_ || &source == &pllsai1_) {
        const bool fault = &source == &pll_ ? faults_.pll_never_locks : faults_.pllsai1_never_locks;
        return !fault && tree().pll_input_hz() != 0;
    }
    return true;
}

void Rcc::switch_on_off(Source& source, bool on) {
    ctx_.scheduler.cancel(source.event);
    source.event = 0;
    if (on) {
        if (&source == &pll_) {
            check_pll(pll(), "PLL");
        } else if (&source == &pllsai1_) {
            check_pll(pllsai1(), "PLLSAI1");
        }
        if (!can_lock(source)) {
            return;
        }
        source.event = ctx_.scheduler.at(ctx_.now() + source.startup, [this, &source](Picoseconds) {
            source.event = 0;
            became_ready(source);
        });
        return;
    }
    source.event = ctx_.scheduler.at(ctx_.now() + STOP_DELAY, [this, &source](Picoseconds) {
        source.event = 0;
        (source.crrcr ? crrcr_ : cr_) &= ~source.ready.mask();
        core_clock_may_have_changed();
    });
}

void Rcc::became_ready(Source& source) {
    (source.crrcr ? crrcr_ : cr_) |= source.ready.mask();
    cifr_ |= source.flag.mask();
    update_irq();
    const uint32_t sw = CFGR_SW.get(cfgr_);
    if (sw != sysclk_source() && tree().ready(sw) && switch_event_ == 0) {
        complete_switch();
    }
    core_clock_may_have_changed();
}

void Rcc::complete_switch() {
    const uint32_t sw = CFGR_SW.get(cfgr_);
    if (!tree().ready(sw)) {
        return;
    }
    cfgr_ = CFGR_SWS.with(cfgr_, sw);
    core_clock_may_have_changed();
}

void Rcc::check_pll(const PllSettings& p, const char* which) {
    if (p.n < PLLN_MIN || p.n > PLLN_MAX) {
        ctx_.warnings.report(std::string(which) + " multiplier outside 8..86");
    }
}

void Rcc::core_clock_may_have_changed() {
    const uint32_t hz = hclk_hz();
    if (hz != core_hz_ && hz != 0) {
        core_hz_ = hz;
        if (core_clock_listener_) {
            core_clock_listener_(hz);
        }
    }
    ctx_.clock_settings_changed();
}

void Rcc::update_irq() {
    ctx_.set_irq_level(RCC_IRQ, (cier_ & cifr_) != 0);
}

} // namespace emu
