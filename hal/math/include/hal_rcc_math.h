// Clock-tree arithmetic of the STM32L452: MSI ranges, bus prescalers, PLL outputs from their
// register fields, the limits within which a PLL locks and how long it takes, and the flash wait
// states a clock needs. Pure constexpr: the one source of these facts for the target backend,
// the simulated one and the host tests.
#pragma once

#include <array>
#include <cstdint>

namespace hal_math {

// MSI frequency by range (CR.MSIRANGE or CSR.MSISRANGE); ranges 12 to 15 are not allowed.
inline constexpr std::array<uint32_t, 12> MSI_RANGE_HZ = {
    100'000U,   200'000U,   400'000U,    800'000U,    1'000'000U,  2'000'000U,
    4'000'000U, 8'000'000U, 16'000'000U, 24'000'000U, 32'000'000U, 48'000'000U,
};

constexpr uint32_t msi_range_hz(uint32_t range) {
    return range < MSI_RANGE_HZ.size() ? MSI_RANGE_HZ[range] : 0U;
}

// Right shift of SYSCLK for a CFGR.HPRE value: 0xxx none, then /2 to /16, /64 to /512 (no /32).
inline constexpr std::array<uint8_t, 16> AHB_PRESC_SHIFT = {0, 0, 0, 0, 0, 0, 0, 0,
                                                            1, 2, 3, 4, 6, 7, 8, 9};

inline constexpr uint32_t AHB_PRESC_FIELDS = 16U; // HPRE is 4 bits wide
inline constexpr uint32_t APB_PRESC_FIELDS = 8U;  // PPRE1 and PPRE2 are 3 bits wide

constexpr uint32_t ahb_prescaler_shift(uint32_t hpre) {
    return AHB_PRESC_SHIFT[hpre & 0xFU];
}

// Right shift of HCLK for a CFGR.PPRE1 or PPRE2 value: 0xx none, then /2 to /16.
inline constexpr std::array<uint8_t, 8> APB_PRESC_SHIFT = {0, 0, 0, 0, 1, 2, 3, 4};

constexpr uint32_t apb_prescaler_shift(uint32_t ppre) {
    return APB_PRESC_SHIFT[ppre & 0x7U];
}

// The PLL dividers Q and R as fields: 00 /2, 01 /4, 10 /6, 11 /8.
constexpr uint32_t pll_qr_div(uint32_t field) {
    return 2U * (field + 1U);
}
constexpr uint32_t pll_qr_field(uint32_t div) {
    return div / 2U - 1U;
}
constexpr bool pll_qr_valid(uint32_t div) {
    return div >= 2U && div <= 8U && div % 2U == 0U;
}

// The divider P as a field: 0 /7, 1 /17.
inline constexpr uint32_t PLL_P_DIV7 = 7U;
inline constexpr uint32_t PLL_P_DIV17 = 17U;
constexpr uint32_t pll_p_div(uint32_t field) {
    return field == 0U ? PLL_P_DIV7 : PLL_P_DIV17;
}
constexpr uint32_t pll_p_field(uint32_t div) {
    return div == PLL_P_DIV17 ? 1U : 0U;
}
constexpr bool pll_p_valid(uint32_t div) {
    return div == PLL_P_DIV7 || div == PLL_P_DIV17;
}

// PLL multiplier N and input divider M (field M - 1) within their register ranges.
inline constexpr uint32_t PLL_N_MIN = 8U;
inline constexpr uint32_t PLL_N_MAX = 86U;
inline constexpr uint32_t PLL_M_MAX = 8U;
constexpr bool pll_n_valid(uint32_t n) {
    return n >= PLL_N_MIN && n <= PLL_N_MAX;
}

// A PLL locks only while its input (after M) and its VCO lie within these ranges.
inline constexpr uint32_t PLL_INPUT_MIN_HZ = 4'000'000U;
inline constexpr uint32_t PLL_INPUT_MAX_HZ = 16'000'000U;
inline constexpr uint64_t PLL_VCO_MIN_HZ = 64'000'000U;
inline constexpr uint64_t PLL_VCO_MAX_HZ = 344'000'000U;
// How long a PLL takes to lock once started (main PLL and PLLSAI1 alike): the datasheet's
// maximum of t_LOCK, so that a driver's wait is tried against the worst case.
inline constexpr uint32_t PLL_LOCK_TIME_NS = 40'000U;

// The VCO of a PLL from its input clock, the PLLM field and the multiplier N.
constexpr uint32_t pll_vco_hz(uint32_t input_hz, uint32_t pllm_field, uint32_t plln) {
    return input_hz / (pllm_field + 1U) * plln;
}

// A Q or R output of a PLL from its VCO and the divider field.
constexpr uint32_t pll_qr_hz(uint32_t vco_hz, uint32_t div_field) {
    return vco_hz / pll_qr_div(div_field);
}

// Flash wait states that HCLK needs in regulator Range 1 (at most 80 MHz) or Range 2 (at most
// 26 MHz); FLASH_LATENCY_NONE when no number of wait states allows that clock.
inline constexpr uint32_t FLASH_LATENCY_NONE = 0xFFU;
inline constexpr std::array<uint32_t, 5> FLASH_RANGE1_MAX_HZ = {
    16'000'000U, 32'000'000U, 48'000'000U, 64'000'000U, 80'000'000U};
inline constexpr std::array<uint32_t, 4> FLASH_RANGE2_MAX_HZ = {6'000'000U, 12'000'000U,
                                                                18'000'000U, 26'000'000U};

template <std::size_t N>
constexpr uint32_t flash_latency_in(const std::array<uint32_t, N>& max_hz, uint32_t hclk_hz) {
    for (uint32_t ws = 0; ws < N; ++ws) {
        if (hclk_hz <= max_hz[ws]) {
            return ws;
        }
    }
    return FLASH_LATENCY_NONE;
}

constexpr uint32_t flash_latency(uint32_t hclk_hz, bool range1) {
    return range1 ? flash_latency_in(FLASH_RANGE1_MAX_HZ, hclk_hz)
                  : flash_latency_in(FLASH_RANGE2_MAX_HZ, hclk_hz);
}

static_assert(msi_range_hz(6U) == 4'000'000U);
static_assert(pll_qr_hz(pll_vco_hz(4'000'000U, 0U, 40U), 0U) == 80'000'000U);
static_assert(pll_qr_hz(pll_vco_hz(4'000'000U, 0U, 24U), 0U) == 48'000'000U);
static_assert(flash_latency(80'000'000U, true) == 4U);

} // namespace hal_math
