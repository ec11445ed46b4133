// The STM32L452's peripherals that the firmware, the HAL and the emulator use: where each lies,
// its interrupt lines and the RCC bit that clocks it. The one source of these facts; the HAL's
// and the emulator's names are taken from here.
#pragma once

#include <array>
#include <cstdint>

namespace chip {

// The RCC enable registers, by offset in the RCC block.
inline constexpr uint32_t RCC_AHB1ENR = 0x48U;
inline constexpr uint32_t RCC_AHB2ENR = 0x4CU;
inline constexpr uint32_t RCC_APB1ENR1 = 0x58U;
inline constexpr uint32_t RCC_APB2ENR = 0x60U;

// The bit of an RCC enable register that clocks a peripheral's bus interface.
struct ClockGate {
    uint32_t enr_offset;
    uint32_t bit;

    [[nodiscard]] constexpr uint32_t mask() const { return 1U << bit; }
};

inline constexpr int NO_IRQ = -1;

struct Peripheral {
    const char* name; // as the reference manual names it
    uint32_t base;
    uint32_t size; // of its address space
    ClockGate clock;
    int irq = NO_IRQ;   // its (event) interrupt line
    int irq_2 = NO_IRQ; // a second line (I2C's errors)
};

inline constexpr uint32_t RCC_BASE = 0x40021000U;
inline constexpr int RCC_IRQ = 5;

inline constexpr Peripheral FLASH_BLOCK{"FLASH", 0x40022000U, 0x400U, {RCC_AHB1ENR, 8}};
inline constexpr Peripheral GPIOA_BLOCK{"GPIOA", 0x48000000U, 0x400U, {RCC_AHB2ENR, 0}};
inline constexpr Peripheral GPIOH_BLOCK{"GPIOH", 0x48001C00U, 0x400U, {RCC_AHB2ENR, 7}};
inline constexpr Peripheral USART2_BLOCK{"USART2", 0x40004400U, 0x400U, {RCC_APB1ENR1, 17}, 38};
inline constexpr Peripheral I2C1_BLOCK{"I2C1", 0x40005400U, 0x400U, {RCC_APB1ENR1, 21}, 31, 32};
// Its registers, then its 1 KiB packet memory.
inline constexpr Peripheral USB_BLOCK{"USB", 0x40006800U, 0x800U, {RCC_APB1ENR1, 26}, 67};
inline constexpr Peripheral PWR_BLOCK{"PWR", 0x40007000U, 0x400U, {RCC_APB1ENR1, 28}};
inline constexpr Peripheral SYSCFG_BLOCK{"SYSCFG", 0x40010000U, 0x400U, {RCC_APB2ENR, 0}};

inline constexpr std::array<Peripheral, 8> PERIPHERALS{FLASH_BLOCK,  GPIOA_BLOCK, GPIOH_BLOCK,
                                                       USART2_BLOCK, I2C1_BLOCK,  USB_BLOCK,
                                                       PWR_BLOCK,    SYSCFG_BLOCK};

} // namespace chip
