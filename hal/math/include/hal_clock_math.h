// Clock arithmetic shared by both backends and the emulator: USART divider, I2C bus timing and
// SysTick reload. Pure constexpr, so that the constants can be checked at compile time.
#pragma once

#include <cstdint>

namespace hal_math {

// USART divider with 16x oversampling, rounded to the nearest integer.
constexpr uint32_t uart_brr(uint32_t kernel_hz, uint32_t baud) {
    return (kernel_hz + baud / 2U) / baud;
}
inline constexpr uint32_t UART_BRR_MIN = 16U;
inline constexpr uint32_t UART_BRR_MAX = 0xFFFFU;

// One bit on the line, in picoseconds, for a divider at a kernel clock.
constexpr uint64_t uart_bit_ps(uint32_t brr, uint32_t kernel_hz) {
    return static_cast<uint64_t>(brr) * 1'000'000'000'000ULL / kernel_hz;
}

// The fields of the I2C TIMINGR register.
struct I2cTiming {
    uint32_t presc;
    uint32_t scldel;
    uint32_t sdadel;
    uint32_t sclh;
    uint32_t scll;
};

constexpr I2cTiming i2c_decode(uint32_t timingr) {
    return {(timingr >> 28) & 0xFU, (timingr >> 20) & 0xFU, (timingr >> 16) & 0xFU,
            (timingr >> 8) & 0xFFU, timingr & 0xFFU};
}

// Delay of the analog noise filter, and the kernel clocks of each SCL synchronisation.
inline constexpr uint64_t I2C_ANALOG_FILTER_PS = 50'000U;
inline constexpr uint64_t I2C_SYNC_KERNEL_CLOCKS = 2U;

// The SCL period: high and low phases plus two synchronisation delays.
constexpr uint64_t i2c_scl_period_ps(uint32_t timingr, uint32_t kernel_hz) {
    const I2cTiming t = i2c_decode(timingr);
    const uint64_t kernel_ps = 1'000'000'000'000ULL / kernel_hz;
    const uint64_t presc_ps = (t.presc + 1U) * kernel_ps;
    const uint64_t sync_ps = I2C_ANALOG_FILTER_PS + I2C_SYNC_KERNEL_CLOCKS * kernel_ps;
    return (t.sclh + 1U + t.scll + 1U) * presc_ps + 2U * sync_ps;
}

// The low phase of SCL: SCLL's and the synchronisation delay after SCL falls.
constexpr uint64_t i2c_scl_low_ps(uint32_t timingr, uint32_t kernel_hz) {
    const I2cTiming t = i2c_decode(timingr);
    const uint64_t kernel_ps = 1'000'000'000'000ULL / kernel_hz;
    const uint64_t presc_ps = (t.presc + 1U) * kernel_ps;
    return (t.scll + 1U) * presc_ps + I2C_ANALOG_FILTER_PS + I2C_SYNC_KERNEL_CLOCKS * kernel_ps;
}

// SysTick reload for a tick of tick_freq ms (HAL_TickFreqTypeDef) counted on HCLK.
constexpr uint32_t systick_reload(uint32_t hclk_hz, uint32_t tick_freq) {
    return hclk_hz / (1000U / tick_freq) - 1U;
}
inline constexpr uint32_t SYSTICK_RELOAD_MAX = 0x00FFFFFFU;

static_assert(uart_brr(80'000'000U, 9600U) == 8333U);
static_assert(i2c_scl_period_ps(0x10909CECU, 80'000'000U) == 10'000'000U);
static_assert(i2c_scl_low_ps(0x10909CECU, 80'000'000U) == 6'000'000U); // SCLL 5.925 us
static_assert(systick_reload(4'000'000U, 1U) == 3999U);
static_assert(systick_reload(80'000'000U, 1U) == 79'999U);

} // namespace hal_math
