#include "support/firmware_fixture.h"

#include "main.h"
#include "tools/firmware_globals.h"

namespace support {

void FirmwareTest::SetUp() {
    sim::reset();
    tools::restore_firmware_globals();
    ASSERT_EQ(HAL_Init(), HAL_OK);
    SystemClock_Config();
}

void FirmwareTest::TearDown() {
    sim::reset();
}

void FirmwareTest::set_up_i2c1_and_usart2() {
    hi2c1.Instance = I2C1;
    hi2c1.Init.Timing = 0x10909CEC;
    hi2c1.Init.AddressingMode = I2C_ADDRESSINGMODE_7BIT;
    ASSERT_EQ(HAL_I2C_Init(&hi2c1), HAL_OK);
    huart2.Instance = USART2;
    huart2.Init.BaudRate = 9600;
    huart2.Init.Mode = UART_MODE_TX;
    ASSERT_EQ(HAL_UART_Init(&huart2), HAL_OK);
}

} // namespace support
