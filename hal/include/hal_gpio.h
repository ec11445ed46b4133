// General-purpose pins.
#pragma once

#include "hal_device.h"

#include "chip_signals.h"

#include <cstdint>

struct GPIO_InitTypeDef {
    uint32_t Pin;       // GPIO_PIN_x, OR-ed for several pins of the same kind
    uint32_t Mode;      // GPIO_MODE_x
    uint32_t Pull;      // GPIO_NOPULL, GPIO_PULLUP, GPIO_PULLDOWN
    uint32_t Speed;     // GPIO_SPEED_FREQ_x
    uint32_t Alternate; // GPIO_AFx_y, for the alternate-function modes
};

enum GPIO_PinState : uint32_t {
    GPIO_PIN_RESET = 0U,
    GPIO_PIN_SET = 1U,
};

inline constexpr uint16_t GPIO_PIN_2 = 0x0004U;
inline constexpr uint16_t GPIO_PIN_3 = 0x0008U;
inline constexpr uint16_t GPIO_PIN_8 = 0x0100U;
inline constexpr uint16_t GPIO_PIN_9 = 0x0200U;
inline constexpr uint16_t GPIO_PIN_10 = 0x0400U;
inline constexpr uint16_t GPIO_PIN_11 = 0x0800U;
inline constexpr uint16_t GPIO_PIN_12 = 0x1000U;

// Mode: bits 1:0 the MODER value (0 input, 1 output, 2 alternate, 3 analog), bit 4 open drain.
inline constexpr uint32_t GPIO_MODE_INPUT = 0x00U;
inline constexpr uint32_t GPIO_MODE_OUTPUT_PP = 0x01U;
inline constexpr uint32_t GPIO_MODE_OUTPUT_OD = 0x11U;
inline constexpr uint32_t GPIO_MODE_AF_PP = 0x02U;
inline constexpr uint32_t GPIO_MODE_AF_OD = 0x12U;
inline constexpr uint32_t GPIO_MODE_ANALOG = 0x03U;

inline constexpr uint32_t GPIO_NOPULL = 0U;
inline constexpr uint32_t GPIO_PULLUP = 1U;
inline constexpr uint32_t GPIO_PULLDOWN = 2U;

inline constexpr uint32_t GPIO_SPEED_FREQ_LOW = 0U;
inline constexpr uint32_t GPIO_SPEED_FREQ_MEDIUM = 1U;
inline constexpr uint32_t GPIO_SPEED_FREQ_HIGH = 2U;
inline constexpr uint32_t GPIO_SPEED_FREQ_VERY_HIGH = 3U;

inline constexpr uint32_t GPIO_AF4_I2C1 = chip::I2C1_SCL.af;
inline constexpr uint32_t GPIO_AF7_USART2 = chip::USART2_TX.af;
inline constexpr uint32_t GPIO_AF10_USB_FS = chip::USB_DM.af;

extern "C" {

void HAL_GPIO_Init(GPIO_TypeDef* GPIOx, GPIO_InitTypeDef* GPIO_Init);
// The pins take the level before the call returns.
void HAL_GPIO_WritePin(GPIO_TypeDef* GPIOx, uint16_t GPIO_Pin, GPIO_PinState PinState);

} // extern "C"
