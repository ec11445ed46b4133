// The regulator's voltage range.
#include "hal_pwr.h"

#include "hal_tick.h"
#include "pwr_regs.h"
#include "wait.h"

static constexpr uint32_t PWR_VOSF_TIMEOUT = 2U; // ms

static bool range_known(uint32_t scale) {
    return scale == PWR_REGULATOR_VOLTAGE_SCALE1 || scale == PWR_REGULATOR_VOLTAGE_SCALE2;
}

extern "C" {

// The scale constants are CR1 values of VOS in place. Only a rise to Range 1 has to wait:
// VOSF stays set until the regulator has reached the higher voltage.
HAL_StatusTypeDef HAL_PWREx_ControlVoltageScaling(uint32_t VoltageScaling) {
    if (!range_known(VoltageScaling)) {
        return HAL_ERROR;
    }
    PWR_TypeDef* const p = pwr();
    if ((p->CR1 & PWR_CR1_VOS.mask()) == VoltageScaling) {
        return HAL_OK;
    }
    reg::modify(p->CR1, PWR_CR1_VOS.mask(), VoltageScaling);
    if (VoltageScaling != PWR_REGULATOR_VOLTAGE_SCALE1) {
        return HAL_OK;
    }
    const bool settled = wait_until([p] { return !reg::is_set(p->SR2, PWR_SR2_VOSF); },
                                    HAL_GetTick(), PWR_VOSF_TIMEOUT);
    return settled ? HAL_OK : HAL_TIMEOUT;
}

} // extern "C"
