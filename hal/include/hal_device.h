// The peripheral instances of the STM32L452 that the firmware names. Their register layouts
// belong to the target backend; the firmware and the simulation only pass and compare them.
#pragma once

#include <cstdint>

struct GPIO_TypeDef;
struct I2C_TypeDef;
struct USART_TypeDef;
struct USB_TypeDef;

inline constexpr uintptr_t GPIOA_BASE = 0x48000000U;
inline constexpr uintptr_t GPIOH_BASE = 0x48001C00U;
inline constexpr uintptr_t I2C1_BASE = 0x40005400U;
inline constexpr uintptr_t USART2_BASE = 0x40004400U;
inline constexpr uintptr_t USB_BASE = 0x40006800U;

// NOLINTBEGIN(cppcoreguidelines-macro-usage, performance-no-int-to-ptr)
#define GPIOA (reinterpret_cast<GPIO_TypeDef*>(GPIOA_BASE))
#define GPIOH (reinterpret_cast<GPIO_TypeDef*>(GPIOH_BASE))
#define I2C1 (reinterpret_cast<I2C_TypeDef*>(I2C1_BASE))
#define USART2 (reinterpret_cast<USART_TypeDef*>(USART2_BASE))
#define USB (reinterpret_cast<USB_TypeDef*>(USB_BASE))
// NOLINTEND(cppcoreguidelines-macro-usage, performance-no-int-to-ptr)
