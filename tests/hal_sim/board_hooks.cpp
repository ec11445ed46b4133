// The board's low-level hooks as the HAL init calls expect them: kernel clock, pins, bus clock
// and, for USART2, the interrupt line.
#include "stm32l4xx_hal.h"

namespace {

void configure_pins(uint32_t pins, uint32_t mode, uint32_t alternate) {
    GPIO_InitTypeDef init{};
    init.Pin = pins;
    init.Mode = mode;
    init.Pull = GPIO_NOPULL;
    init.Speed = GPIO_SPEED_FREQ_VERY_HIGH;
    init.Alternate = alternate;
    HAL_GPIO_Init(GPIOA, &init);
}

void select_pclk1(uint32_t periph) {
    RCC_PeriphCLKInitTypeDef clk{};
    clk.PeriphClockSelection = periph;
    static_cast<void>(HAL_RCCEx_PeriphCLKConfig(&clk));
}

} // namespace

extern "C" {

void HAL_MspInit(void) {
    __HAL_RCC_SYSCFG_CLK_ENABLE();
    __HAL_RCC_PWR_CLK_ENABLE();
}

void HAL_I2C_MspInit(I2C_HandleTypeDef* hi2c) {
    if (hi2c->Instance != I2C1) {
        return;
    }
    select_pclk1(RCC_PERIPHCLK_I2C1);
    __HAL_RCC_GPIOA_CLK_ENABLE();
    configure_pins(GPIO_PIN_9 | GPIO_PIN_10, GPIO_MODE_AF_OD, GPIO_AF4_I2C1);
    __HAL_RCC_I2C1_CLK_ENABLE();
}

void HAL_UART_MspInit(UART_HandleTypeDef* huart) {
    if (huart->Instance != USART2) {
        return;
    }
    select_pclk1(RCC_PERIPHCLK_USART2);
    __HAL_RCC_USART2_CLK_ENABLE();
    __HAL_RCC_GPIOA_CLK_ENABLE();
    configure_pins(GPIO_PIN_2 | GPIO_PIN_3, GPIO_MODE_AF_PP, GPIO_AF7_USART2);
    HAL_NVIC_SetPriority(USART2_IRQn, 0, 0);
    HAL_NVIC_EnableIRQ(USART2_IRQn);
}

void HAL_PCD_MspInit(PCD_HandleTypeDef* hpcd) {
    if (hpcd->Instance != USB) {
        return;
    }
    RCC_PeriphCLKInitTypeDef clk{};
    clk.PeriphClockSelection = RCC_PERIPHCLK_USB;
    clk.UsbClockSelection = RCC_USBCLKSOURCE_PLLSAI1;
    clk.PLLSAI1 = {RCC_PLLSOURCE_MSI,  1, 24, RCC_PLLP_DIV7, RCC_PLLQ_DIV2, RCC_PLLR_DIV2,
                   RCC_PLLSAI1_48M2CLK};
    static_cast<void>(HAL_RCCEx_PeriphCLKConfig(&clk));
    __HAL_RCC_GPIOA_CLK_ENABLE();
    configure_pins(GPIO_PIN_11 | GPIO_PIN_12, GPIO_MODE_AF_PP, GPIO_AF10_USB_FS);
    __HAL_RCC_USB_CLK_ENABLE();
}

} // extern "C"
