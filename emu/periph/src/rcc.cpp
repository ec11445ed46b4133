#include "emu/rcc.h"

#include "hal_rcc_math.h"

#include <array>
#include <string>

namespace emu {

namespace {

// CR bits.
constexpr uint32_t MSION = 1U << 0;
constexpr uint32_t MSIRDY = 1U << 1;
constexpr uint32_t MSIPLLEN = 1U << 2;
constexpr uint32_t MSIRGSEL = 1U << 3;
constexpr uint32_t MSIRANGE = 0xFU << 4;
constexpr uint32_t HSION = 1U << 8;
constexpr uint32_t HSIKERON = 1U << 9;
constexpr uint32_t HSIRDY = 1U << 10;
constexpr uint32_t HSIASFS = 1U << 11;
constexpr uint32_t HSEON = 1U << 16;
constexpr uint32_t HSERDY = 1U << 17;
constexpr uint32_t HSEBYP = 1U << 18;
constexpr uint32_t CSSON = 1U << 19;
constexpr uint32_t PLLON = 1U << 24;
constexpr uint32_t PLLRDY = 1U << 25;
constexpr uint32_t PLLSAI1ON = 1U << 26;
constexpr uint32_t PLLSAI1RDY = 1U << 27;
constexpr uint32_t HSI48ON = 1U << 0;
constexpr uint32_t HSI48RDY = 1U << 1;

constexpr uint32_t CR_WRITABLE =
    MSION | MSIPLLEN | HSION | HSIKERON | HSIASFS | HSEON | HSEBYP | PLLON | PLLSAI1ON;
constexpr uint32_t CFGR_WRITABLE = 0x7F00FFF3U; // all but SWS and reserved bits

// CIFR flag per ready bit: MSI 2, HSI 3, HSE 4, PLL 5, PLLSAI1 6, HSI48 10.
constexpr uint32_t CIER_MASK = 0x0000067FU;

constexpr uint32_t SW_PLL = 3;
// The P, Q and R output enables may change while a PLL runs; its dividers and source may not.
constexpr uint32_t PLL_OUTPUT_ENABLES = (1U << 16) | (1U << 20) | (1U << 24);
constexpr uint32_t PLLSRC_MSI = 1;
constexpr uint32_t PLLSRC_HSI16 = 2;
constexpr uint32_t HSI16_HZ = 16'000'000U;
constexpr uint32_t HSI48_HZ = 48'000'000U;
constexpr uint32_t MHZ = 1'000'000U;

// Start-up times. The oscillators' datasheet figures were not at hand; these are of the order
// they take (µs), long enough that a driver that does not poll is caught. The PLLs lock in the
// time the shared clock maths states.
constexpr Picoseconds MSI_STARTUP = 6'000'000;
constexpr Picoseconds HSI_STARTUP = 4'000'000;
constexpr Picoseconds HSI48_STARTUP = 6'000'000;
constexpr Picoseconds PLL_LOCK = Picoseconds{hal_math::PLL_LOCK_TIME_NS} * 1'000U;
constexpr Picoseconds STOP_DELAY = 500'000;
constexpr Picoseconds SWITCH_DELAY = 250'000;

constexpr std::array<uint32_t, 12> MSI_RANGES_HZ = {100'000,    200'000,    400'000,    800'000,
                                                    1'000'000,  2'000'000,  4'000'000,  8'000'000,
                                                    16'000'000, 24'000'000, 32'000'000, 48'000'000};

uint32_t ahb_divider(uint32_t hpre) {
    constexpr std::array<uint32_t, 8> high = {2, 4, 8, 16, 64, 128, 256, 512};
    return hpre < 8 ? 1U : high.at(hpre - 8);
}

uint32_t apb_divider(uint32_t ppre) {
    return ppre < 4 ? 1U : 1U << (ppre - 3);
}

constexpr uint32_t pq_r_divider(uint32_t field) {
    return 2U * (field + 1U);
}

PllSettings decode(uint32_t value, uint32_t m_source) {
    const uint32_t pdiv = value >> 27;
    const bool p17 = (value & (1U << 17)) != 0;
    return {m_source & 3U,
            ((m_source >> 4) & 7U) + 1U,
            (value >> 8) & 0x7FU,
            pq_r_divider((value >> 25) & 3U),
            pq_r_divider((value >> 21) & 3U),
            pdiv >= 2 ? pdiv : (p17 ? 17U : 7U),
            (value & (1U << 24)) != 0,
            (value & (1U << 20)) != 0,
            (value & (1U << 16)) != 0};
}

} // namespace

Rcc::Rcc(Context& context, const ChipFaults& faults)
    : ctx_(context), faults_(faults), msi_{MSION, MSIRDY, MSI_STARTUP, false},
      hsi_{HSION, HSIRDY, HSI_STARTUP, false}, hse_{HSEON, HSERDY, 0, false}, pll_{PLLON, PLLRDY,
                                                                                   PLL_LOCK, false},
      pllsai1_{PLLSAI1ON, PLLSAI1RDY, PLL_LOCK, false}, hsi48_{HSI48ON, HSI48RDY, HSI48_STARTUP,
                                                               true} {}

uint32_t* Rcc::plain_register(uint32_t offset) {
    switch (offset) {
    case 0x28:
    case 0x2C:
    case 0x30:
        return &resets_.at((offset - 0x28) / 4U);
    case 0x38:
    case 0x3C:
    case 0x40:
        return &resets_.at((offset - 0x38) / 4U + 3U);
    case 0x48:
        return &ahb1enr_;
    case 0x4C:
        return &ahb2enr_;
    case 0x50:
        return &ahb3enr_;
    case 0x58:
        return &apb1enr1_;
    case 0x5C:
        return &apb1enr2_;
    case 0x60:
        return &apb2enr_;
    case 0x88:
        return &ccipr_;
    case 0x90:
        return &bdcr_;
    default:
        return nullptr;
    }
}

std::optional<uint32_t> Rcc::read(uint32_t offset) {
    switch (offset) {
    case 0x00:
        return cr_;
    case 0x04:
        return icscr_;
    case 0x08:
        return cfgr_;
    case 0x0C:
        return pllcfgr_;
    case 0x10:
        return pllsai1cfgr_;
    case 0x18:
        return cier_;
    case 0x1C:
        return cifr_;
    case 0x94:
        return csr_;
    case 0x98:
        return crrcr_;
    default: {
        const uint32_t* reg = plain_register(offset);
        return reg != nullptr ? std::optional<uint32_t>(*reg) : std::nullopt;
    }
    }
}

bool Rcc::write(uint32_t offset, uint32_t value, uint32_t lanes) {
    switch (offset) {
    case 0x00:
        write_cr(merge(cr_, value, lanes));
        return true;
    case 0x04:
        icscr_ = (icscr_ & 0x00FF00FFU) | (merge(icscr_, value, lanes) & 0x1F00FF00U);
        return true;
    case 0x08:
        write_cfgr(merge(cfgr_, value, lanes));
        return true;
    case 0x0C:
    case 0x10: {
        uint32_t& reg = offset == 0x0C ? pllcfgr_ : pllsai1cfgr_;
        const Source& pll = offset == 0x0C ? pll_ : pllsai1_;
        const uint32_t changed = (reg ^ merge(reg, value, lanes)) & ~PLL_OUTPUT_ENABLES;
        if (changed != 0 && (cr_ & (pll.on_bit | pll.ready_bit)) != 0) {
            ctx_.warnings.report(std::string(offset == 0x0C ? "PLLCFGR" : "PLLSAI1CFGR") +
                                 " written while that PLL is on");
        }
        reg = merge(reg, value, lanes);
        return true;
    }
    case 0x18:
        cier_ = merge(cier_, value, lanes) & CIER_MASK;
        update_irq();
        return true;
    case 0x20:
        cifr_ &= ~(value & lanes);
        update_irq();
        return true;
    case 0x94:
        if ((value & lanes & (1U << 23)) != 0) {
            csr_ &= 0x00FFFFFFU; // RMVF clears the reset flags
        }
        csr_ = (csr_ & ~0xF00U) | (merge(csr_, value, lanes) & 0xF00U);
        return true;
    case 0x98: {
        const uint32_t old = crrcr_;
        crrcr_ = (crrcr_ & ~HSI48ON) | (value & lanes & HSI48ON);
        if (((old ^ crrcr_) & HSI48ON) != 0) {
            switch_on_off(hsi48_, (crrcr_ & HSI48ON) != 0);
        }
        return true;
    }
    default: {
        uint32_t* reg = plain_register(offset);
        if (reg == nullptr) {
            return false;
        }
        if (offset < 0x48 && (value & lanes) != 0) {
            ctx_.warnings.report("RCC peripheral resets are not modelled");
        }
        *reg = merge(*reg, value, lanes);
        return true;
    }
    }
}

void Rcc::write_cr(uint32_t value) {
    const uint32_t old = cr_;
    uint32_t next =
        (old & (MSIRDY | HSIRDY | HSERDY | PLLRDY | PLLSAI1RDY)) | (value & CR_WRITABLE);
    next |= old & (MSIRGSEL | CSSON);
    next |= value & (MSIRGSEL | CSSON); // set-only bits
    const bool range_writable = (old & MSION) == 0 || (old & MSIRDY) != 0;
    next |= range_writable ? (value & MSIRANGE) : (old & MSIRANGE);
    if ((value & MSIRANGE) >> 4 > 11 && range_writable) {
        ctx_.warnings.report("MSIRANGE above 11 is not allowed");
        next = (next & ~MSIRANGE) | (old & MSIRANGE);
    }
    // A clock that feeds SYSCLK cannot be switched off.
    const uint32_t sws = sysclk_source();
    const uint32_t pllsrc = pllcfgr_ & 3U;
    if (sws == 0 || (sws == SW_PLL && pllsrc == PLLSRC_MSI)) {
        next |= MSION;
    }
    if (sws == 1 || (sws == SW_PLL && pllsrc == PLLSRC_HSI16)) {
        next |= HSION;
    }
    if (sws == SW_PLL) {
        next |= PLLON;
    }
    cr_ = next;
    for (Source* s : {&msi_, &hsi_, &hse_, &pll_, &pllsai1_}) {
        if (((old ^ next) & s->on_bit) != 0) {
            switch_on_off(*s, (next & s->on_bit) != 0);
        }
    }
    core_clock_may_have_changed();
}

void Rcc::write_cfgr(uint32_t value) {
    cfgr_ = (cfgr_ & 0xCU) | (value & CFGR_WRITABLE);
    ctx_.scheduler.cancel(switch_event_);
    switch_event_ = 0;
    if ((cfgr_ & 3U) != sysclk_source() && is_ready(cfgr_ & 3U)) {
        switch_event_ = ctx_.scheduler.at(ctx_.now() + SWITCH_DELAY, [this](Picoseconds) {
            switch_event_ = 0;
            complete_switch();
        });
    }
    core_clock_may_have_changed();
}

bool Rcc::can_lock(const Source& source) const {
    if (&source == &hse_) {
        return false; // no crystal or external clock on the board
    }
    if (&source == &pll_ || &source == &pllsai1_) {
        const bool fault = &source == &pll_ ? faults_.pll_never_locks : faults_.pllsai1_never_locks;
        return !fault && pll_input_hz() != 0;
    }
    return true;
}

void Rcc::switch_on_off(Source& source, bool on) {
    ctx_.scheduler.cancel(source.event);
    source.event = 0;
    if (on) {
        if (&source == &pll_) {
            check_pll(pll(), pll().n, "PLL");
        } else if (&source == &pllsai1_) {
            check_pll(pllsai1(), pllsai1().n, "PLLSAI1");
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
        (source.crrcr ? crrcr_ : cr_) &= ~source.ready_bit;
        core_clock_may_have_changed();
    });
}

void Rcc::became_ready(Source& source) {
    (source.crrcr ? crrcr_ : cr_) |= source.ready_bit;
    constexpr std::array<std::pair<uint32_t, uint32_t>, 5> flags = {{{MSIRDY, 1U << 2},
                                                                     {HSIRDY, 1U << 3},
                                                                     {HSERDY, 1U << 4},
                                                                     {PLLRDY, 1U << 5},
                                                                     {PLLSAI1RDY, 1U << 6}}};
    for (const auto& [ready, flag] : flags) {
        if (!source.crrcr && source.ready_bit == ready) {
            cifr_ |= flag;
        }
    }
    if (source.crrcr) {
        cifr_ |= 1U << 10;
    }
    update_irq();
    if ((cfgr_ & 3U) != sysclk_source() && is_ready(cfgr_ & 3U) && switch_event_ == 0) {
        complete_switch();
    }
    core_clock_may_have_changed();
}

void Rcc::complete_switch() {
    const uint32_t sw = cfgr_ & 3U;
    if (!is_ready(sw)) {
        return;
    }
    if (sw == SW_PLL && pll_r_hz() > 80U * MHZ) {
        ctx_.warnings.report("SYSCLK from the PLL above 80 MHz");
    }
    cfgr_ = (cfgr_ & ~0xCU) | (sw << 2);
    core_clock_may_have_changed();
}

bool Rcc::is_ready(uint32_t sw) const {
    switch (sw) {
    case 0:
        return (cr_ & MSIRDY) != 0;
    case 1:
        return (cr_ & HSIRDY) != 0;
    case 2:
        return (cr_ & HSERDY) != 0;
    default:
        return (cr_ & PLLRDY) != 0 && pll().r_enabled;
    }
}

uint32_t Rcc::msi_hz() const {
    const uint32_t range = (cr_ & MSIRGSEL) != 0 ? (cr_ >> 4) & 0xFU : (csr_ >> 8) & 0xFU;
    return range < MSI_RANGES_HZ.size() ? MSI_RANGES_HZ.at(range) : MSI_RESET_HZ;
}

uint32_t Rcc::source_hz(uint32_t sw) const {
    switch (sw) {
    case 0:
        return msi_hz();
    case 1:
        return HSI16_HZ;
    case 2:
        return 0;
    default:
        return pll_r_hz();
    }
}

uint32_t Rcc::pll_input_hz() const {
    const PllSettings p = pll();
    if (p.source == PLLSRC_MSI && (cr_ & MSIRDY) != 0) {
        return msi_hz() / p.m;
    }
    if (p.source == PLLSRC_HSI16 && (cr_ & HSIRDY) != 0) {
        return HSI16_HZ / p.m;
    }
    return 0;
}

PllSettings Rcc::pll() const {
    return decode(pllcfgr_, pllcfgr_);
}

PllSettings Rcc::pllsai1() const {
    return decode(pllsai1cfgr_, pllcfgr_);
}

uint32_t Rcc::pll_r_hz() const {
    const PllSettings p = pll();
    return (cr_ & PLLRDY) != 0 && p.r_enabled ? pll_input_hz() * p.n / p.r : 0U;
}

uint32_t Rcc::pllsai1_q_hz() const {
    const PllSettings p = pllsai1();
    return (cr_ & PLLSAI1RDY) != 0 && p.q_enabled ? pll_input_hz() * p.n / p.q : 0U;
}

void Rcc::check_pll(const PllSettings& p, uint32_t n, const char* which) {
    const uint32_t input = pll_input_hz();
    const uint32_t vco = input * n;
    if (input != 0 && (input < 4U * MHZ || input > 16U * MHZ)) {
        ctx_.warnings.report(std::string(which) + " input outside 4..16 MHz");
    }
    if (n < 8 || n > 86) {
        ctx_.warnings.report(std::string(which) + " multiplier outside 8..86");
    }
    if (input != 0 && (vco < 64U * MHZ || vco > 344U * MHZ)) {
        ctx_.warnings.report(std::string(which) + " VCO outside 64..344 MHz");
    }
    (void)p;
}

uint32_t Rcc::sysclk_hz() const {
    return source_hz(sysclk_source());
}

uint32_t Rcc::hclk_hz() const {
    return sysclk_hz() / ahb_divider((cfgr_ >> 4) & 0xFU);
}

uint32_t Rcc::pclk1_hz() const {
    return hclk_hz() / apb_divider((cfgr_ >> 8) & 7U);
}

uint32_t Rcc::pclk2_hz() const {
    return hclk_hz() / apb_divider((cfgr_ >> 11) & 7U);
}

// CCIPR's two-bit kernel clock choice shared by I2C1SEL and USART2SEL: PCLK1, SYSCLK, HSI16;
// the fourth is reserved (I2C1) or LSE, which does not run here (USART2).
uint32_t Rcc::kernel_hz(uint32_t selection) const {
    switch (selection) {
    case 0:
        return pclk1_hz();
    case 1:
        return sysclk_hz();
    case 2:
        return (cr_ & HSIRDY) != 0 ? HSI16_HZ : 0U;
    default:
        return 0;
    }
}

uint32_t Rcc::i2c1_kernel_hz() const {
    return kernel_hz((ccipr_ >> 12) & 3U);
}

uint32_t Rcc::usart2_kernel_hz() const {
    return kernel_hz((ccipr_ >> 2) & 3U);
}

uint32_t Rcc::clk48_hz() const {
    switch ((ccipr_ >> 26) & 3U) {
    case 0:
        return (crrcr_ & HSI48RDY) != 0 ? HSI48_HZ : 0U;
    case 1:
        return pllsai1_q_hz();
    case 2: {
        const PllSettings p = pll();
        return (cr_ & PLLRDY) != 0 && p.q_enabled ? pll_input_hz() * p.n / p.q : 0U;
    }
    default:
        return msi_hz();
    }
}

bool Rcc::enabled(ClockEnable e) const {
    const uint32_t* reg = const_cast<Rcc*>(this)->plain_register(e.offset);
    return reg != nullptr && ((*reg >> e.bit) & 1U) != 0;
}

void Rcc::core_clock_may_have_changed() {
    const uint32_t hz = hclk_hz();
    if (hz != core_hz_ && hz != 0) {
        core_hz_ = hz;
        if (core_clock_listener_) {
            core_clock_listener_(hz);
        }
    }
}

void Rcc::update_irq() {
    constexpr int RCC_IRQ = 5;
    ctx_.set_irq_level(RCC_IRQ, (cier_ & cifr_) != 0);
}

} // namespace emu
