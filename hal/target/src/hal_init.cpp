// HAL_Init and the SysTick behind the 1 ms tick.
#include "core_regs.h"
#include "flash_regs.h"
#include "hal_clock_math.h"
#include "hal_cortex.h"
#include "hal_tick.h"
#include "stm32l4xx_hal_conf.h"
#include "system_stm32l4xx.h"

// The prefetch buffer and the caches as the configuration asks. Only a setting that differs
// from the reset state (caches on, prefetch off) is written, so with this board's settings
// HAL_Init leaves the flash interface alone.
static void flash_accelerator_init() {
    if constexpr (INSTRUCTION_CACHE_ENABLE == 0U) {
        reg::clear(flash()->ACR, FLASH_ACR_ICEN);
    }
    if constexpr (DATA_CACHE_ENABLE == 0U) {
        reg::clear(flash()->ACR, FLASH_ACR_DCEN);
    }
    if constexpr (PREFETCH_ENABLE != 0U) {
        reg::set(flash()->ACR, FLASH_ACR_PRFTEN);
    }
}

static void systick_start(uint32_t reload) {
    SysTick_Type* const st = systick();
    st->RVR = reload;
    st->CVR = 0U;
    st->CSR = SYST_CSR_CLKSOURCE.mask() | SYST_CSR_TICKINT.mask() | SYST_CSR_ENABLE.mask();
}

extern "C" {

HAL_StatusTypeDef HAL_InitTick(uint32_t TickPriority) {
    const auto period_ms = static_cast<uint32_t>(uwTickFreq);
    if (period_ms == 0U || period_ms > 1000U || TickPriority >= (1U << NVIC_PRIO_BITS)) {
        return HAL_ERROR;
    }
    // A clock too slow for one count per tick wraps the reload round, out of range too.
    const uint32_t reload = hal_math::systick_reload(SystemCoreClock, period_ms);
    if (reload > hal_math::SYSTICK_RELOAD_MAX) {
        return HAL_ERROR;
    }
    systick_start(reload);
    HAL_NVIC_SetPriority(SysTick_IRQn, TickPriority, 0U);
    uwTickPrio = TickPriority;
    return HAL_OK;
}

HAL_StatusTypeDef HAL_Init(void) {
    flash_accelerator_init();
    HAL_NVIC_SetPriorityGrouping(NVIC_PRIORITYGROUP_4);
    if (HAL_InitTick(TICK_INT_PRIORITY) != HAL_OK) {
        return HAL_ERROR;
    }
    HAL_MspInit();
    return HAL_OK;
}

} // extern "C"
