// HAL_Init and the tick set-up, as the core's SysTick would be programmed from SystemCoreClock.
#include "internal.h"
#include "stm32l4xx_hal.h"

#include "hal_clock_math.h"

extern "C" {

HAL_StatusTypeDef HAL_Init(void) {
    HAL_NVIC_SetPriorityGrouping(NVIC_PRIORITYGROUP_4);
    if (HAL_InitTick(TICK_INT_PRIORITY) != HAL_OK) {
        return HAL_ERROR;
    }
    HAL_MspInit();
    return HAL_OK;
}

HAL_StatusTypeDef HAL_InitTick(uint32_t TickPriority) {
    const auto tick_ms = static_cast<uint32_t>(uwTickFreq);
    if (tick_ms == 0U || tick_ms > 1000U || SystemCoreClock / (1000U / tick_ms) == 0U) {
        return HAL_ERROR; // no tick period, or fewer than one count per tick
    }
    const uint32_t reload = hal_math::systick_reload(SystemCoreClock, uwTickFreq);
    if (reload > hal_math::SYSTICK_RELOAD_MAX || TickPriority >= (1U << NVIC_PRIO_BITS)) {
        return HAL_ERROR;
    }
    sim::detail::program_systick(reload, HAL_RCC_GetHCLKFreq());
    HAL_NVIC_SetPriority(SysTick_IRQn, TickPriority, 0U);
    uwTickPrio = TickPriority;
    return HAL_OK;
}

} // extern "C"
