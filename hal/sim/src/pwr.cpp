// HAL_PWREx_ControlVoltageScaling: the regulator settles at once in the model.
#include "internal.h"
#include "stm32l4xx_hal.h"

extern "C" {

HAL_StatusTypeDef HAL_PWREx_ControlVoltageScaling(uint32_t VoltageScaling) {
    if (VoltageScaling != PWR_REGULATOR_VOLTAGE_SCALE1 &&
        VoltageScaling != PWR_REGULATOR_VOLTAGE_SCALE2) {
        return HAL_ERROR;
    }
    sim::detail::clock_tree_state().voltage_scaling = VoltageScaling;
    sim::detail::check_clock_limits();
    return HAL_OK;
}

} // extern "C"
