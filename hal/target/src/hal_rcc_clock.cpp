// The system clock switch and the bus dividers.
#include "hal_flash.h"
#include "hal_rcc.h"
#include "hal_tick.h"
#include "rcc_internal.h"
#include "rcc_regs.h"
#include "wait.h"

static constexpr uint32_t CLOCKSWITCH_TIMEOUT = 50U; // ms

static bool source_ready(uint32_t source) {
    const RCC_TypeDef* const r = rcc();
    switch (source) {
    case RCC_SW_MSI:
        return reg::is_set(r->CR, RCC_CR_MSIRDY);
    case RCC_SW_HSI16:
        return reg::is_set(r->CR, RCC_CR_HSIRDY);
    case RCC_SW_HSE:
        return reg::is_set(r->CR, RCC_CR_HSERDY);
    case RCC_SW_PLL:
        return reg::is_set(r->CR, RCC_CR_PLLRDY);
    default:
        return false;
    }
}

// The switch takes effect once the new source has been synchronised; SWS shows when.
static HAL_StatusTypeDef sysclk_switch(uint32_t source) {
    if (!source_ready(source)) {
        return HAL_ERROR;
    }
    RCC_TypeDef* const r = rcc();
    reg::write(r->CFGR, RCC_CFGR_SW, source);
    const bool switched =
        wait_until([r, source] { return reg::read(r->CFGR, RCC_CFGR_SWS) == source; },
                   HAL_GetTick(), CLOCKSWITCH_TIMEOUT);
    return switched ? HAL_OK : HAL_TIMEOUT;
}

static void dividers_set(const RCC_ClkInitTypeDef& clk) {
    RCC_TypeDef* const r = rcc();
    if ((clk.ClockType & RCC_CLOCKTYPE_HCLK) != 0U) {
        reg::write(r->CFGR, RCC_CFGR_HPRE, clk.AHBCLKDivider);
    }
    if ((clk.ClockType & RCC_CLOCKTYPE_PCLK1) != 0U) {
        reg::write(r->CFGR, RCC_CFGR_PPRE1, clk.APB1CLKDivider);
    }
    if ((clk.ClockType & RCC_CLOCKTYPE_PCLK2) != 0U) {
        reg::write(r->CFGR, RCC_CFGR_PPRE2, clk.APB2CLKDivider);
    }
}

extern "C" {

// More wait states go in before the clock rises, fewer only after it has fallen.
HAL_StatusTypeDef HAL_RCC_ClockConfig(RCC_ClkInitTypeDef* RCC_ClkInitStruct, uint32_t FLatency) {
    if (RCC_ClkInitStruct == nullptr || FLatency > FLASH_LATENCY_4) {
        return HAL_ERROR;
    }
    const uint32_t latency_before = rcc_flash_latency();
    if (FLatency > latency_before && !rcc_flash_latency_set(FLatency)) {
        return HAL_ERROR;
    }
    if ((RCC_ClkInitStruct->ClockType & RCC_CLOCKTYPE_SYSCLK) != 0U) {
        const HAL_StatusTypeDef status = sysclk_switch(RCC_ClkInitStruct->SYSCLKSource);
        if (status != HAL_OK) {
            return status;
        }
    }
    dividers_set(*RCC_ClkInitStruct);
    if (FLatency < latency_before && !rcc_flash_latency_set(FLatency)) {
        return HAL_ERROR;
    }
    return rcc_core_clock_update();
}

} // extern "C"
