#include "emu/clock_tree.h"

#include "emu/rcc_fields.h"

#include <array>

namespace emu {

using namespace rcc;

namespace {

constexpr std::array<uint32_t, 12> MSI_RANGES_HZ = {100'000,    200'000,    400'000,    800'000,
                                                    1'000'000,  2'000'000,  4'000'000,  8'000'000,
                                                    16'000'000, 24'000'000, 32'000'000, 48'000'000};

// SYSCLK divided by HPRE 8..15, and HCLK by PPRE 4..7 (a doubling per step).
constexpr std::array<uint32_t, 8> AHB_DIVIDERS = {2, 4, 8, 16, 64, 128, 256, 512};
constexpr uint32_t APB_FIRST_SHIFT = 1;

uint32_t ahb_divider(uint32_t hpre) {
    return hpre < HPRE_DIVIDES ? 1U : AHB_DIVIDERS.at(hpre - HPRE_DIVIDES);
}

uint32_t apb_divider(uint32_t ppre) {
    return ppre < PPRE_DIVIDES ? 1U : 1U << (ppre - PPRE_DIVIDES + APB_FIRST_SHIFT);
}

// PLLQ and PLLR: 0 /2, 1 /4, 2 /6, 3 /8.
constexpr uint32_t qr_divider(uint32_t field) {
    return 2U * (field + 1U);
}

// N, P, Q and R from `value`; the source and M from `pllcfgr`.
PllSettings decode(uint32_t value, uint32_t pllcfgr) {
    const uint32_t pdiv = PLLCFGR_PLLPDIV.get(value);
    const uint32_t p7_or_17 = PLLCFGR_PLLP.is_set(value) ? PLLP_17 : PLLP_7;
    return {PLLCFGR_PLLSRC.get(pllcfgr),
            PLLCFGR_PLLM.get(pllcfgr) + 1U,
            PLLCFGR_PLLN.get(value),
            qr_divider(PLLCFGR_PLLR.get(value)),
            qr_divider(PLLCFGR_PLLQ.get(value)),
            pdiv >= PLLPDIV_MIN ? pdiv : p7_or_17,
            PLLCFGR_PLLREN.is_set(value),
            PLLCFGR_PLLQEN.is_set(value),
            PLLCFGR_PLLPEN.is_set(value)};
}

} // namespace

uint32_t ClockTree::msi_hz() const {
    const uint32_t range =
        CR_MSIRGSEL.is_set(w_.cr) ? CR_MSIRANGE.get(w_.cr) : CSR_MSISRANGE.get(w_.csr);
    return range < MSI_RANGES_HZ.size() ? MSI_RANGES_HZ.at(range) : MSI_RESET_HZ;
}

uint32_t ClockTree::sysclk_source() const {
    return CFGR_SWS.get(w_.cfgr);
}

bool ClockTree::ready(uint32_t sw) const {
    switch (sw) {
    case SW_MSI:
        return CR_MSIRDY.is_set(w_.cr);
    case SW_HSI16:
        return CR_HSIRDY.is_set(w_.cr);
    case SW_HSE:
        return CR_HSERDY.is_set(w_.cr);
    default:
        return pll_ready() && pll().r_enabled;
    }
}

uint32_t ClockTree::source_hz(uint32_t sw) const {
    switch (sw) {
    case SW_MSI:
        return msi_hz();
    case SW_HSI16:
        return HSI16_HZ;
    case SW_HSE:
        return 0;
    default:
        return pll_r_hz();
    }
}

uint32_t ClockTree::sysclk_hz() const {
    return source_hz(sysclk_source());
}

uint32_t ClockTree::hclk_hz() const {
    return sysclk_hz() / ahb_divider(CFGR_HPRE.get(w_.cfgr));
}

uint32_t ClockTree::pclk1_hz() const {
    return hclk_hz() / apb_divider(CFGR_PPRE1.get(w_.cfgr));
}

uint32_t ClockTree::pclk2_hz() const {
    return hclk_hz() / apb_divider(CFGR_PPRE2.get(w_.cfgr));
}

PllSettings ClockTree::pll() const {
    return decode(w_.pllcfgr, w_.pllcfgr);
}

PllSettings ClockTree::pllsai1() const {
    return decode(w_.pllsai1cfgr, w_.pllcfgr);
}

bool ClockTree::pll_ready() const {
    return CR_PLLRDY.is_set(w_.cr);
}

bool ClockTree::pllsai1_ready() const {
    return CR_PLLSAI1RDY.is_set(w_.cr);
}

uint32_t ClockTree::pll_input_hz() const {
    const PllSettings p = pll();
    if (p.source == PLLSRC_MSI && CR_MSIRDY.is_set(w_.cr)) {
        return msi_hz() / p.m;
    }
    if (p.source == PLLSRC_HSI16 && CR_HSIRDY.is_set(w_.cr)) {
        return HSI16_HZ / p.m;
    }
    return 0;
}

uint32_t ClockTree::pll_r_hz() const {
    const PllSettings p = pll();
    return pll_ready() && p.r_enabled ? pll_input_hz() * p.n / p.r : 0U;
}

uint32_t ClockTree::pll_q_hz() const {
    const PllSettings p = pll();
    return pll_ready() && p.q_enabled ? pll_input_hz() * p.n / p.q : 0U;
}

uint32_t ClockTree::pllsai1_q_hz() const {
    const PllSettings p = pllsai1();
    return pllsai1_ready() && p.q_enabled ? pll_input_hz() * p.n / p.q : 0U;
}

// The two-bit kernel clock choice shared by I2C1SEL and USART2SEL: PCLK1, SYSCLK, HSI16; the
// fourth is reserved (I2C1) or LSE, which does not run here (USART2).
uint32_t ClockTree::kernel_hz(uint32_t selection) const {
    switch (selection) {
    case KERNEL_PCLK:
        return pclk1_hz();
    case KERNEL_SYSCLK:
        return sysclk_hz();
    case KERNEL_HSI16:
        return CR_HSIRDY.is_set(w_.cr) ? HSI16_HZ : 0U;
    default:
        return 0;
    }
}

uint32_t ClockTree::i2c1_kernel_hz() const {
    return kernel_hz(i2c1_selection());
}

uint32_t ClockTree::usart2_kernel_hz() const {
    return kernel_hz(usart2_selection());
}

uint32_t ClockTree::clk48_hz() const {
    switch (clk48_selection()) {
    case CLK48_HSI48:
        return CRRCR_HSI48RDY.is_set(w_.crrcr) ? HSI48_HZ : 0U;
    case CLK48_PLLSAI1Q:
        return pllsai1_q_hz();
    case CLK48_PLLQ:
        return pll_q_hz();
    default:
        return msi_hz();
    }
}

uint32_t ClockTree::usart2_selection() const {
    return CCIPR_USART2SEL.get(w_.ccipr);
}

uint32_t ClockTree::i2c1_selection() const {
    return CCIPR_I2C1SEL.get(w_.ccipr);
}

uint32_t ClockTree::clk48_selection() const {
    return CCIPR_CLK48SEL.get(w_.ccipr);
}

} // namespace emu
