// The clock frequencies in force, read back from the RCC registers.
#include "hal_rcc.h"
#include "hal_rcc_math.h"
#include "hal_tick.h"
#include "pwr_regs.h"
#include "rcc_internal.h"
#include "rcc_regs.h"
#include "stm32l4xx_hal_conf.h"
#include "system_stm32l4xx.h"

uint32_t rcc_msi_hz() {
    const RCC_TypeDef* const r = rcc();
    const uint32_t range = reg::is_set(r->CR, RCC_CR_MSIRGSEL)
                               ? reg::read(r->CR, RCC_CR_MSIRANGE)
                               : reg::read(r->CSR, RCC_CSR_MSISRANGE);
    return hal_math::msi_range_hz(range);
}

uint32_t rcc_pll_input_hz(uint32_t pllsrc) {
    switch (pllsrc) {
    case RCC_PLLSOURCE_MSI:
        return rcc_msi_hz();
    case RCC_PLLSOURCE_HSI:
        return HSI_VALUE;
    case RCC_PLLSOURCE_HSE:
        return HSE_VALUE;
    default:
        return 0U;
    }
}

bool rcc_pll_input_valid(uint32_t source, uint32_t m) {
    return source >= RCC_PLLSOURCE_MSI && source <= RCC_PLLSOURCE_HSE && m >= 1U &&
           m <= hal_math::PLL_M_MAX;
}

static constexpr uint32_t PWR_VOS_RANGE1 = 1U;

bool rcc_vos_range1() {
    return reg::read(pwr()->CR1, PWR_CR1_VOS) == PWR_VOS_RANGE1;
}

static uint32_t pll_r_hz() {
    const uint32_t cfg = rcc()->PLLCFGR;
    const uint32_t vco = hal_math::pll_vco_hz(rcc_pll_input_hz(RCC_PLLCFGR_PLLSRC.get(cfg)),
                                              RCC_PLLCFGR_PLLM.get(cfg), RCC_PLLCFGR_PLLN.get(cfg));
    return hal_math::pll_qr_hz(vco, RCC_PLLCFGR_PLLR.get(cfg));
}

HAL_StatusTypeDef rcc_core_clock_update() {
    SystemCoreClock = HAL_RCC_GetHCLKFreq();
    return HAL_InitTick(uwTickPrio);
}

extern "C" {

uint32_t HAL_RCC_GetSysClockFreq(void) {
    switch (reg::read(rcc()->CFGR, RCC_CFGR_SWS)) {
    case RCC_SW_MSI:
        return rcc_msi_hz();
    case RCC_SW_HSI16:
        return HSI_VALUE;
    case RCC_SW_HSE:
        return HSE_VALUE;
    default:
        return pll_r_hz();
    }
}

uint32_t HAL_RCC_GetHCLKFreq(void) {
    return HAL_RCC_GetSysClockFreq() >>
           hal_math::ahb_prescaler_shift(reg::read(rcc()->CFGR, RCC_CFGR_HPRE));
}

uint32_t HAL_RCC_GetPCLK1Freq(void) {
    return HAL_RCC_GetHCLKFreq() >>
           hal_math::apb_prescaler_shift(reg::read(rcc()->CFGR, RCC_CFGR_PPRE1));
}

uint32_t HAL_RCC_GetPCLK2Freq(void) {
    return HAL_RCC_GetHCLKFreq() >>
           hal_math::apb_prescaler_shift(reg::read(rcc()->CFGR, RCC_CFGR_PPRE2));
}

} // extern "C"
