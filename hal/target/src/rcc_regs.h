// Reset and clock control (RCC) of the STM32L452: the register block, and the fields by the names
// the HAL's code uses, each taken from the chip's table of RCC fields (chip_rcc.h).
#pragma once

#include "chip_peripherals.h"
#include "chip_rcc.h"
#include "reg.h"

#include <cstddef>
#include <cstdint>

struct RCC_TypeDef {
    volatile uint32_t CR;
    volatile uint32_t ICSCR;
    volatile uint32_t CFGR;
    volatile uint32_t PLLCFGR;
    volatile uint32_t PLLSAI1CFGR;
    uint32_t RESERVED0[13];
    volatile uint32_t AHB1ENR;
    volatile uint32_t AHB2ENR;
    uint32_t RESERVED1[2];
    volatile uint32_t APB1ENR1;
    volatile uint32_t APB1ENR2;
    volatile uint32_t APB2ENR;
    uint32_t RESERVED2[9];
    volatile uint32_t CCIPR;
    uint32_t RESERVED3[2];
    volatile uint32_t CSR;
    volatile uint32_t CRRCR;
};

static_assert(offsetof(RCC_TypeDef, CR) == 0x00);
static_assert(offsetof(RCC_TypeDef, ICSCR) == 0x04);
static_assert(offsetof(RCC_TypeDef, CFGR) == 0x08);
static_assert(offsetof(RCC_TypeDef, PLLCFGR) == 0x0C);
static_assert(offsetof(RCC_TypeDef, PLLSAI1CFGR) == 0x10);
static_assert(offsetof(RCC_TypeDef, AHB1ENR) == 0x48);
static_assert(offsetof(RCC_TypeDef, AHB2ENR) == 0x4C);
static_assert(offsetof(RCC_TypeDef, APB1ENR1) == 0x58);
static_assert(offsetof(RCC_TypeDef, APB1ENR2) == 0x5C);
static_assert(offsetof(RCC_TypeDef, APB2ENR) == 0x60);
static_assert(offsetof(RCC_TypeDef, CCIPR) == 0x88);
static_assert(offsetof(RCC_TypeDef, CSR) == 0x94);
static_assert(offsetof(RCC_TypeDef, CRRCR) == 0x98);

inline constexpr uintptr_t RCC_BASE = chip::RCC_BASE;

// CR
inline constexpr reg::Field RCC_CR_MSION = chip::rcc::CR_MSION;
inline constexpr reg::Field RCC_CR_MSIRDY = chip::rcc::CR_MSIRDY;
inline constexpr reg::Field RCC_CR_MSIRGSEL = chip::rcc::CR_MSIRGSEL;
inline constexpr reg::Field RCC_CR_MSIRANGE = chip::rcc::CR_MSIRANGE;
inline constexpr reg::Field RCC_CR_HSION = chip::rcc::CR_HSION;
inline constexpr reg::Field RCC_CR_HSIRDY = chip::rcc::CR_HSIRDY;
inline constexpr reg::Field RCC_CR_HSEON = chip::rcc::CR_HSEON;
inline constexpr reg::Field RCC_CR_HSERDY = chip::rcc::CR_HSERDY;
inline constexpr reg::Field RCC_CR_PLLON = chip::rcc::CR_PLLON;
inline constexpr reg::Field RCC_CR_PLLRDY = chip::rcc::CR_PLLRDY;
inline constexpr reg::Field RCC_CR_PLLSAI1ON = chip::rcc::CR_PLLSAI1ON;
inline constexpr reg::Field RCC_CR_PLLSAI1RDY = chip::rcc::CR_PLLSAI1RDY;

// ICSCR
inline constexpr reg::Field RCC_ICSCR_MSITRIM = chip::rcc::ICSCR_MSITRIM;

// CFGR
inline constexpr reg::Field RCC_CFGR_SW = chip::rcc::CFGR_SW;
inline constexpr reg::Field RCC_CFGR_SWS = chip::rcc::CFGR_SWS;
inline constexpr reg::Field RCC_CFGR_HPRE = chip::rcc::CFGR_HPRE;
inline constexpr reg::Field RCC_CFGR_PPRE1 = chip::rcc::CFGR_PPRE1;
inline constexpr reg::Field RCC_CFGR_PPRE2 = chip::rcc::CFGR_PPRE2;

// SW and SWS values
inline constexpr uint32_t RCC_SW_MSI = chip::rcc::SW_MSI;
inline constexpr uint32_t RCC_SW_HSI16 = chip::rcc::SW_HSI16;
inline constexpr uint32_t RCC_SW_HSE = chip::rcc::SW_HSE;
inline constexpr uint32_t RCC_SW_PLL = chip::rcc::SW_PLL;

// PLLCFGR
inline constexpr reg::Field RCC_PLLCFGR_PLLSRC = chip::rcc::PLLCFGR_PLLSRC;
inline constexpr reg::Field RCC_PLLCFGR_PLLM = chip::rcc::PLLCFGR_PLLM;
inline constexpr reg::Field RCC_PLLCFGR_PLLN = chip::rcc::PLLCFGR_PLLN;
inline constexpr reg::Field RCC_PLLCFGR_PLLPEN = chip::rcc::PLLCFGR_PLLPEN;
inline constexpr reg::Field RCC_PLLCFGR_PLLP = chip::rcc::PLLCFGR_PLLP;
inline constexpr reg::Field RCC_PLLCFGR_PLLQEN = chip::rcc::PLLCFGR_PLLQEN;
inline constexpr reg::Field RCC_PLLCFGR_PLLQ = chip::rcc::PLLCFGR_PLLQ;
inline constexpr reg::Field RCC_PLLCFGR_PLLREN = chip::rcc::PLLCFGR_PLLREN;
inline constexpr reg::Field RCC_PLLCFGR_PLLR = chip::rcc::PLLCFGR_PLLR;
inline constexpr reg::Field RCC_PLLCFGR_PLLPDIV = chip::rcc::PLLCFGR_PLLPDIV;

// PLLSAI1CFGR (its input stage is the main PLL's: PLLSRC and PLLM)
inline constexpr reg::Field RCC_PLLSAI1CFGR_PLLSAI1N = chip::rcc::PLLSAI1CFGR_PLLSAI1N;
inline constexpr reg::Field RCC_PLLSAI1CFGR_PLLSAI1PEN = chip::rcc::PLLSAI1CFGR_PLLSAI1PEN;
inline constexpr reg::Field RCC_PLLSAI1CFGR_PLLSAI1P = chip::rcc::PLLSAI1CFGR_PLLSAI1P;
inline constexpr reg::Field RCC_PLLSAI1CFGR_PLLSAI1QEN = chip::rcc::PLLSAI1CFGR_PLLSAI1QEN;
inline constexpr reg::Field RCC_PLLSAI1CFGR_PLLSAI1Q = chip::rcc::PLLSAI1CFGR_PLLSAI1Q;
inline constexpr reg::Field RCC_PLLSAI1CFGR_PLLSAI1REN = chip::rcc::PLLSAI1CFGR_PLLSAI1REN;
inline constexpr reg::Field RCC_PLLSAI1CFGR_PLLSAI1R = chip::rcc::PLLSAI1CFGR_PLLSAI1R;

// CCIPR
inline constexpr reg::Field RCC_CCIPR_USART2SEL = chip::rcc::CCIPR_USART2SEL;
inline constexpr reg::Field RCC_CCIPR_I2C1SEL = chip::rcc::CCIPR_I2C1SEL;
inline constexpr reg::Field RCC_CCIPR_CLK48SEL = chip::rcc::CCIPR_CLK48SEL;

// USART2SEL values
inline constexpr uint32_t RCC_USART2SEL_PCLK1 = chip::rcc::KERNEL_PCLK;
inline constexpr uint32_t RCC_USART2SEL_SYSCLK = chip::rcc::KERNEL_SYSCLK;
inline constexpr uint32_t RCC_USART2SEL_HSI16 = chip::rcc::KERNEL_HSI16;
inline constexpr uint32_t RCC_USART2SEL_LSE = chip::rcc::KERNEL_LSE;

// CSR
inline constexpr reg::Field RCC_CSR_MSISRANGE = chip::rcc::CSR_MSISRANGE;

// NOLINTNEXTLINE(performance-no-int-to-ptr)
inline RCC_TypeDef* rcc() {
    return reinterpret_cast<RCC_TypeDef*>(RCC_BASE);
}
