#include "sim_fixture.h"

namespace sim_test {

void start_at_80mhz() {
    ASSERT_EQ(HAL_Init(), HAL_OK);
    ASSERT_EQ(HAL_PWREx_ControlVoltageScaling(PWR_REGULATOR_VOLTAGE_SCALE1), HAL_OK);
    RCC_OscInitTypeDef osc = board_oscillators();
    ASSERT_EQ(HAL_RCC_OscConfig(&osc), HAL_OK);
    RCC_ClkInitTypeDef clk = board_bus_clocks();
    ASSERT_EQ(HAL_RCC_ClockConfig(&clk, FLASH_LATENCY_4), HAL_OK);
}

} // namespace sim_test
