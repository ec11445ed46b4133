// The peripheral instances of the STM32L452 that the firmware names. Their register layouts
// belong to the target backend; the firmware and the simulation only pass and compare them.
#pragma once

#include "chip_peripherals.h"

#include <cstdint>

struct GPIO_TypeDef;
struct I2C_TypeDef;
struct USART_TypeDef;
struct USB_TypeDef;

inline constexpr uintptr_t GPIOA_BASE = chip::GPIOA_BLOCK.base;
inline constexpr uintptr_t GPIOH_BASE = chip::GPIOH_BLOCK.base;
inline constexpr uintptr_t I2C1_BASE = chip::I2C1_BLOCK.base;
inline constexpr uintptr_t USART2_BASE = chip::USART2_BLOCK.base;
inline constexpr uintptr_t USB_BASE = chip::USB_BLOCK.base;

// NOLINTBEGIN(cppcoreguidelines-macro-usage, performance-no-int-to-ptr)
#define GPIOA (reinterpret_cast<GPIO_TypeDef*>(GPIOA_BASE))
#define GPIOH (reinterpret_cast<GPIO_TypeDef*>(GPIOH_BASE))
#define I2C1 (reinterpret_cast<I2C_TypeDef*>(I2C1_BASE))
#define USART2 (reinterpret_cast<USART_TypeDef*>(USART2_BASE))
#define USB (reinterpret_cast<USB_TypeDef*>(USB_BASE))
// NOLINTEND(cppcoreguidelines-macro-usage, performance-no-int-to-ptr)
