// Clock tree: oscillators and main PLL, bus clocks, kernel clocks and PLLSAI1, clock enables.
#pragma once

#include "hal_def.h"

#include "chip_peripherals.h"

#include <cstdint>

struct RCC_PLLInitTypeDef {
    uint32_t PLLState;  // RCC_PLL_NONE, RCC_PLL_OFF, RCC_PLL_ON
    uint32_t PLLSource; // RCC_PLLSOURCE_x
    uint32_t PLLM;      // 1..8
    uint32_t PLLN;      // 8..86
    uint32_t PLLP;      // 7 or 17
    uint32_t PLLQ;      // 2, 4, 6, 8
    uint32_t PLLR;      // 2, 4, 6, 8
};

struct RCC_OscInitTypeDef {
    uint32_t OscillatorType; // RCC_OSCILLATORTYPE_x, OR-ed
    uint32_t HSEState;
    uint32_t LSEState;
    uint32_t HSIState;
    uint32_t HSICalibrationValue;
    uint32_t LSIState;
    uint32_t MSIState;
    uint32_t MSICalibrationValue;
    uint32_t MSIClockRange; // RCC_MSIRANGE_x
    uint32_t HSI48State;
    RCC_PLLInitTypeDef PLL;
};

struct RCC_ClkInitTypeDef {
    uint32_t ClockType; // RCC_CLOCKTYPE_x, OR-ed
    uint32_t SYSCLKSource;
    uint32_t AHBCLKDivider;
    uint32_t APB1CLKDivider;
    uint32_t APB2CLKDivider;
};

struct RCC_PLLSAI1InitTypeDef {
    uint32_t PLLSAI1Source; // must equal the main PLL's source
    uint32_t PLLSAI1M;      // must equal the main PLL's M
    uint32_t PLLSAI1N;
    uint32_t PLLSAI1P;
    uint32_t PLLSAI1Q;
    uint32_t PLLSAI1R;
    uint32_t PLLSAI1ClockOut; // RCC_PLLSAI1_x outputs to switch on
};

struct RCC_PeriphCLKInitTypeDef {
    uint32_t PeriphClockSelection; // RCC_PERIPHCLK_x, OR-ed
    RCC_PLLSAI1InitTypeDef PLLSAI1;
    uint32_t Usart2ClockSelection;
    uint32_t I2c1ClockSelection;
    uint32_t UsbClockSelection;
};

inline constexpr uint32_t RCC_OSCILLATORTYPE_NONE = 0x00U;
inline constexpr uint32_t RCC_OSCILLATORTYPE_HSE = 0x01U;
inline constexpr uint32_t RCC_OSCILLATORTYPE_HSI = 0x02U;
inline constexpr uint32_t RCC_OSCILLATORTYPE_LSE = 0x04U;
inline constexpr uint32_t RCC_OSCILLATORTYPE_LSI = 0x08U;
inline constexpr uint32_t RCC_OSCILLATORTYPE_MSI = 0x10U;
inline constexpr uint32_t RCC_OSCILLATORTYPE_HSI48 = 0x20U;

inline constexpr uint32_t RCC_MSI_OFF = 0U;
inline constexpr uint32_t RCC_MSI_ON = 1U;
inline constexpr uint32_t RCC_MSICALIBRATION_DEFAULT = 0U;
// MSIRANGE in bits 7:4: 100 kHz, 200 kHz, 400 kHz, 800 kHz, 1, 2, 4 (the reset range), 8, 16,
// 24, 32 and 48 MHz.
inline constexpr uint32_t RCC_MSIRANGE_0 = 0x00U;
inline constexpr uint32_t RCC_MSIRANGE_1 = 0x10U;
inline constexpr uint32_t RCC_MSIRANGE_2 = 0x20U;
inline constexpr uint32_t RCC_MSIRANGE_3 = 0x30U;
inline constexpr uint32_t RCC_MSIRANGE_4 = 0x40U;
inline constexpr uint32_t RCC_MSIRANGE_5 = 0x50U;
inline constexpr uint32_t RCC_MSIRANGE_6 = 0x60U;
inline constexpr uint32_t RCC_MSIRANGE_7 = 0x70U;
inline constexpr uint32_t RCC_MSIRANGE_8 = 0x80U;
inline constexpr uint32_t RCC_MSIRANGE_9 = 0x90U;
inline constexpr uint32_t RCC_MSIRANGE_10 = 0xA0U;
inline constexpr uint32_t RCC_MSIRANGE_11 = 0xB0U;

inline constexpr uint32_t RCC_PLL_NONE = 0U;
inline constexpr uint32_t RCC_PLL_OFF = 1U;
inline constexpr uint32_t RCC_PLL_ON = 2U;
inline constexpr uint32_t RCC_PLLSOURCE_NONE = 0U;
inline constexpr uint32_t RCC_PLLSOURCE_MSI = 1U;
inline constexpr uint32_t RCC_PLLSOURCE_HSI = 2U;
inline constexpr uint32_t RCC_PLLSOURCE_HSE = 3U;
// The PLL output dividers, as divisors.
inline constexpr uint32_t RCC_PLLP_DIV7 = 7U;
inline constexpr uint32_t RCC_PLLP_DIV17 = 17U;
inline constexpr uint32_t RCC_PLLQ_DIV2 = 2U;
inline constexpr uint32_t RCC_PLLQ_DIV4 = 4U;
inline constexpr uint32_t RCC_PLLQ_DIV6 = 6U;
inline constexpr uint32_t RCC_PLLQ_DIV8 = 8U;
inline constexpr uint32_t RCC_PLLR_DIV2 = 2U;
inline constexpr uint32_t RCC_PLLR_DIV4 = 4U;
inline constexpr uint32_t RCC_PLLR_DIV6 = 6U;
inline constexpr uint32_t RCC_PLLR_DIV8 = 8U;

inline constexpr uint32_t RCC_CLOCKTYPE_SYSCLK = 0x1U;
inline constexpr uint32_t RCC_CLOCKTYPE_HCLK = 0x2U;
inline constexpr uint32_t RCC_CLOCKTYPE_PCLK1 = 0x4U;
inline constexpr uint32_t RCC_CLOCKTYPE_PCLK2 = 0x8U;
inline constexpr uint32_t RCC_SYSCLKSOURCE_MSI = 0U;
inline constexpr uint32_t RCC_SYSCLKSOURCE_PLLCLK = 3U;
// The AHB prescaler, as HPRE field values.
inline constexpr uint32_t RCC_SYSCLK_DIV1 = 0U;
inline constexpr uint32_t RCC_SYSCLK_DIV2 = 8U;
inline constexpr uint32_t RCC_SYSCLK_DIV4 = 9U;
inline constexpr uint32_t RCC_SYSCLK_DIV8 = 10U;
inline constexpr uint32_t RCC_SYSCLK_DIV16 = 11U;
inline constexpr uint32_t RCC_SYSCLK_DIV64 = 12U;
inline constexpr uint32_t RCC_SYSCLK_DIV128 = 13U;
inline constexpr uint32_t RCC_SYSCLK_DIV256 = 14U;
inline constexpr uint32_t RCC_SYSCLK_DIV512 = 15U;
// The APB prescalers, as PPRE1 and PPRE2 field values.
inline constexpr uint32_t RCC_HCLK_DIV1 = 0U;
inline constexpr uint32_t RCC_HCLK_DIV2 = 4U;
inline constexpr uint32_t RCC_HCLK_DIV4 = 5U;
inline constexpr uint32_t RCC_HCLK_DIV8 = 6U;
inline constexpr uint32_t RCC_HCLK_DIV16 = 7U;

inline constexpr uint32_t RCC_PERIPHCLK_USART2 = 0x2U;
inline constexpr uint32_t RCC_PERIPHCLK_I2C1 = 0x40U;
inline constexpr uint32_t RCC_PERIPHCLK_USB = 0x2000U;
inline constexpr uint32_t RCC_USART2CLKSOURCE_PCLK1 = 0U;
inline constexpr uint32_t RCC_I2C1CLKSOURCE_PCLK1 = 0U;
inline constexpr uint32_t RCC_USBCLKSOURCE_PLLSAI1 = 0x4000000U; // CLK48SEL = 01
inline constexpr uint32_t RCC_PLLSAI1_48M2CLK = 0x100000U;       // PLLSAI1QEN

// Clock-enable bits, by register.
inline constexpr uint32_t RCC_AHB2ENR_GPIOAEN = chip::GPIOA_BLOCK.clock.mask();
inline constexpr uint32_t RCC_AHB2ENR_GPIOHEN = chip::GPIOH_BLOCK.clock.mask();
inline constexpr uint32_t RCC_APB1ENR1_USART2EN = chip::USART2_BLOCK.clock.mask();
inline constexpr uint32_t RCC_APB1ENR1_I2C1EN = chip::I2C1_BLOCK.clock.mask();
inline constexpr uint32_t RCC_APB1ENR1_USBFSEN = chip::USB_BLOCK.clock.mask();
inline constexpr uint32_t RCC_APB1ENR1_PWREN = chip::PWR_BLOCK.clock.mask();
inline constexpr uint32_t RCC_APB2ENR_SYSCFGEN = chip::SYSCFG_BLOCK.clock.mask();

// The enable registers, by offset in the RCC block.
enum RCC_EnableRegTypeDef : uint32_t {
    RCC_AHB2ENR_REG = chip::RCC_AHB2ENR,
    RCC_APB1ENR1_REG = chip::RCC_APB1ENR1,
    RCC_APB2ENR_REG = chip::RCC_APB2ENR,
};

extern "C" {

// Configures the oscillators and the main PLL named in the record, waiting, bounded, for each
// to start or lock. HAL_OK; HAL_ERROR for a null record or a PLL/MSI change that the running
// system clock forbids; HAL_TIMEOUT when an oscillator or the PLL does not become ready.
HAL_StatusTypeDef HAL_RCC_OscConfig(RCC_OscInitTypeDef* RCC_OscInitStruct);
// Raises the flash latency before a rise in clock, switches SYSCLK, sets the bus dividers,
// updates SystemCoreClock and programs the tick again. HAL_OK; HAL_ERROR for a null record, a
// latency that does not read back or a source that is not ready; HAL_TIMEOUT when the switch
// does not show.
HAL_StatusTypeDef HAL_RCC_ClockConfig(RCC_ClkInitTypeDef* RCC_ClkInitStruct, uint32_t FLatency);
uint32_t HAL_RCC_GetSysClockFreq(void);
uint32_t HAL_RCC_GetHCLKFreq(void);
uint32_t HAL_RCC_GetPCLK1Freq(void);
uint32_t HAL_RCC_GetPCLK2Freq(void);
// Kernel clock selection and PLLSAI1. HAL_OK; HAL_ERROR when PLLSAI1's source or M differ from
// the main PLL's; HAL_TIMEOUT when PLLSAI1 does not stop or lock in time.
HAL_StatusTypeDef HAL_RCCEx_PeriphCLKConfig(RCC_PeriphCLKInitTypeDef* PeriphClkInit);
// Sets Bits in the enable register Reg and reads the register back, so that the clock runs
// before the next access.
void HAL_RCC_EnableClock(RCC_EnableRegTypeDef Reg, uint32_t Bits);

} // extern "C"

// NOLINTBEGIN(cppcoreguidelines-macro-usage)
#define __HAL_RCC_GPIOA_CLK_ENABLE() HAL_RCC_EnableClock(RCC_AHB2ENR_REG, RCC_AHB2ENR_GPIOAEN)
#define __HAL_RCC_GPIOH_CLK_ENABLE() HAL_RCC_EnableClock(RCC_AHB2ENR_REG, RCC_AHB2ENR_GPIOHEN)
#define __HAL_RCC_USART2_CLK_ENABLE() HAL_RCC_EnableClock(RCC_APB1ENR1_REG, RCC_APB1ENR1_USART2EN)
#define __HAL_RCC_I2C1_CLK_ENABLE() HAL_RCC_EnableClock(RCC_APB1ENR1_REG, RCC_APB1ENR1_I2C1EN)
#define __HAL_RCC_USB_CLK_ENABLE() HAL_RCC_EnableClock(RCC_APB1ENR1_REG, RCC_APB1ENR1_USBFSEN)
#define __HAL_RCC_PWR_CLK_ENABLE() HAL_RCC_EnableClock(RCC_APB1ENR1_REG, RCC_APB1ENR1_PWREN)
#define __HAL_RCC_SYSCFG_CLK_ENABLE() HAL_RCC_EnableClock(RCC_APB2ENR_REG, RCC_APB2ENR_SYSCFGEN)
// NOLINTEND(cppcoreguidelines-macro-usage)
