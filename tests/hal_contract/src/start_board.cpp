// The board's clock set-up, as the firmware makes it, for the contract rows to run at.
#include "contract/bench.h"
#include "contract/board_clocks.h"

namespace contract {

RCC_OscInitTypeDef board_oscillators() {
    RCC_OscInitTypeDef osc{};
    osc.OscillatorType = RCC_OSCILLATORTYPE_MSI;
    osc.MSIState = RCC_MSI_ON;
    osc.MSICalibrationValue = RCC_MSICALIBRATION_DEFAULT;
    osc.MSIClockRange = RCC_MSIRANGE_6;
    osc.PLL = {RCC_PLL_ON, RCC_PLLSOURCE_MSI, 1, 40, RCC_PLLP_DIV7, RCC_PLLQ_DIV2, RCC_PLLR_DIV2};
    return osc;
}

RCC_ClkInitTypeDef board_bus_clocks() {
    return {RCC_CLOCKTYPE_SYSCLK | RCC_CLOCKTYPE_HCLK | RCC_CLOCKTYPE_PCLK1 | RCC_CLOCKTYPE_PCLK2,
            RCC_SYSCLKSOURCE_PLLCLK, RCC_SYSCLK_DIV1, RCC_HCLK_DIV1, RCC_HCLK_DIV1};
}

bool start_board() {
    RCC_OscInitTypeDef osc = board_oscillators();
    RCC_ClkInitTypeDef clk = board_bus_clocks();
    return HAL_Init() == HAL_OK &&
           HAL_PWREx_ControlVoltageScaling(PWR_REGULATOR_VOLTAGE_SCALE1) == HAL_OK &&
           HAL_RCC_OscConfig(&osc) == HAL_OK &&
           HAL_RCC_ClockConfig(&clk, FLASH_LATENCY_4) == HAL_OK;
}

} // namespace contract
