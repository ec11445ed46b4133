// The clock tree as the RCC, PWR and FLASH blocks hold it, at the level of the HAL's clock calls.
// Field values use the HAL's encodings (hal_rcc.h, hal_pwr.h, hal_flash.h).
#pragma once

#include "hal_flash.h"
#include "hal_pwr.h"
#include "hal_rcc.h"

#include <cstdint>

namespace sim {

struct MainPll {
    bool on = false;
    bool ready = false;
    uint32_t source = RCC_PLLSOURCE_NONE; // shared with PLLSAI1
    uint32_t m = 1;                       // shared with PLLSAI1
    uint32_t n = 16;
    uint32_t p = RCC_PLLP_DIV7;
    uint32_t q = RCC_PLLQ_DIV2;
    uint32_t r = RCC_PLLR_DIV2;
    bool r_output = false;
};

struct PllSai1 {
    bool on = false;
    bool ready = false;
    uint32_t n = 16;
    uint32_t p = RCC_PLLP_DIV7;
    uint32_t q = RCC_PLLQ_DIV2;
    uint32_t r = RCC_PLLR_DIV2;
    uint32_t outputs = 0; // RCC_PLLSAI1_x
};

struct ClockTree {
    bool msi_on = true;
    uint32_t msi_range = RCC_MSIRANGE_6;
    uint32_t msi_calibration = RCC_MSICALIBRATION_DEFAULT;
    uint32_t sysclk_source = RCC_SYSCLKSOURCE_MSI;
    MainPll pll;
    PllSai1 pllsai1;
    uint32_t ahb_divider = RCC_SYSCLK_DIV1;
    uint32_t apb1_divider = RCC_HCLK_DIV1;
    uint32_t apb2_divider = RCC_HCLK_DIV1;
    uint32_t flash_latency = FLASH_LATENCY_0;
    uint32_t voltage_scaling = PWR_REGULATOR_VOLTAGE_SCALE1;
    uint32_t usart2_clock_selection = RCC_USART2CLKSOURCE_PCLK1;
    uint32_t i2c1_clock_selection = RCC_I2C1CLKSOURCE_PCLK1;
    uint32_t usb_clock_selection = 0; // HSI48
    uint32_t ahb2enr = 0;
    uint32_t apb1enr1 = 0;
    uint32_t apb2enr = 0;
};

const ClockTree& clock_tree();

// Kernel clocks of the peripherals, in Hz (0 while the source does not run).
uint32_t usart2_kernel_hz();
uint32_t i2c1_kernel_hz();
uint32_t usb_kernel_hz();

} // namespace sim
