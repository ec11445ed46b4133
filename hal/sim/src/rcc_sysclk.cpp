// HAL_RCC_ClockConfig: flash wait states, the system clock switch and the bus dividers.
#include "internal.h"
#include "stm32l4xx_hal.h"

namespace {

bool source_ready(uint32_t source) {
    const sim::ClockTree& tree = sim::clock_tree();
    switch (source) {
    case RCC_SYSCLKSOURCE_MSI:
        return tree.msi_on;
    case RCC_SYSCLKSOURCE_PLLCLK:
        return tree.pll.ready && tree.pll.r_output;
    default:
        return false; // HSI16 and HSE are never started on this board
    }
}

bool named(const RCC_ClkInitTypeDef& init, uint32_t type) {
    return (init.ClockType & type) != 0U;
}

} // namespace

extern "C" {

HAL_StatusTypeDef HAL_RCC_ClockConfig(RCC_ClkInitTypeDef* RCC_ClkInitStruct, uint32_t FLatency) {
    if (RCC_ClkInitStruct == nullptr || FLatency > FLASH_LATENCY_4) {
        return HAL_ERROR; // a latency above 4 does not read back
    }
    const RCC_ClkInitTypeDef& init = *RCC_ClkInitStruct;
    sim::ClockTree& tree = sim::detail::clock_tree_state();
    if (!sim::detail::valid_bus_divisions(init.AHBCLKDivider, init.APB1CLKDivider,
                                          init.APB2CLKDivider)) {
        return HAL_ERROR;
    }
    if (named(init, RCC_CLOCKTYPE_SYSCLK) && !source_ready(init.SYSCLKSource)) {
        return HAL_ERROR;
    }
    // The wait states, the switch and the dividers take effect together here, so the flash
    // never runs behind the clock.
    tree.flash_latency = FLatency;
    if (named(init, RCC_CLOCKTYPE_HCLK)) {
        tree.ahb_divider = init.AHBCLKDivider;
    }
    if (named(init, RCC_CLOCKTYPE_SYSCLK)) {
        tree.sysclk_source = init.SYSCLKSource;
    }
    if (named(init, RCC_CLOCKTYPE_PCLK1)) {
        tree.apb1_divider = init.APB1CLKDivider;
    }
    if (named(init, RCC_CLOCKTYPE_PCLK2)) {
        tree.apb2_divider = init.APB2CLKDivider;
    }
    SystemCoreClock = HAL_RCC_GetHCLKFreq();
    sim::detail::check_clock_limits();
    return HAL_InitTick(uwTickPrio);
}

} // extern "C"
