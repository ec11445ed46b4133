// Reset and clock control (RCC) of the STM32L452.
#pragma once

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

inline constexpr uintptr_t RCC_BASE = 0x40021000U;

// CR
inline constexpr reg::Field RCC_CR_MSION = reg::bit(0);
inline constexpr reg::Field RCC_CR_MSIRDY = reg::bit(1);
inline constexpr reg::Field RCC_CR_MSIRGSEL = reg::bit(3);
inline constexpr reg::Field RCC_CR_MSIRANGE{4, 0xFU};
inline constexpr reg::Field RCC_CR_HSION = reg::bit(8);
inline constexpr reg::Field RCC_CR_HSIRDY = reg::bit(10);
inline constexpr reg::Field RCC_CR_HSEON = reg::bit(16);
inline constexpr reg::Field RCC_CR_HSERDY = reg::bit(17);
inline constexpr reg::Field RCC_CR_PLLON = reg::bit(24);
inline constexpr reg::Field RCC_CR_PLLRDY = reg::bit(25);
inline constexpr reg::Field RCC_CR_PLLSAI1ON = reg::bit(26);
inline constexpr reg::Field RCC_CR_PLLSAI1RDY = reg::bit(27);

// ICSCR
inline constexpr reg::Field RCC_ICSCR_MSITRIM{8, 0xFFU};

// CFGR
inline constexpr reg::Field RCC_CFGR_SW{0, 0x3U};
inline constexpr reg::Field RCC_CFGR_SWS{2, 0x3U};
inline constexpr reg::Field RCC_CFGR_HPRE{4, 0xFU};
inline constexpr reg::Field RCC_CFGR_PPRE1{8, 0x7U};
inline constexpr reg::Field RCC_CFGR_PPRE2{11, 0x7U};

// SW and SWS values
inline constexpr uint32_t RCC_SW_MSI = 0U;
inline constexpr uint32_t RCC_SW_HSI16 = 1U;
inline constexpr uint32_t RCC_SW_HSE = 2U;
inline constexpr uint32_t RCC_SW_PLL = 3U;

// PLLCFGR
inline constexpr reg::Field RCC_PLLCFGR_PLLSRC{0, 0x3U};
inline constexpr reg::Field RCC_PLLCFGR_PLLM{4, 0x7U};
inline constexpr reg::Field RCC_PLLCFGR_PLLN{8, 0x7FU};
inline constexpr reg::Field RCC_PLLCFGR_PLLPEN = reg::bit(16);
inline constexpr reg::Field RCC_PLLCFGR_PLLP = reg::bit(17);
inline constexpr reg::Field RCC_PLLCFGR_PLLQEN = reg::bit(20);
inline constexpr reg::Field RCC_PLLCFGR_PLLQ{21, 0x3U};
inline constexpr reg::Field RCC_PLLCFGR_PLLREN = reg::bit(24);
inline constexpr reg::Field RCC_PLLCFGR_PLLR{25, 0x3U};
inline constexpr reg::Field RCC_PLLCFGR_PLLPDIV{27, 0x1FU};

// PLLSAI1CFGR (its input stage is the main PLL's: PLLSRC and PLLM)
inline constexpr reg::Field RCC_PLLSAI1CFGR_PLLSAI1N{8, 0x7FU};
inline constexpr reg::Field RCC_PLLSAI1CFGR_PLLSAI1PEN = reg::bit(16);
inline constexpr reg::Field RCC_PLLSAI1CFGR_PLLSAI1P = reg::bit(17);
inline constexpr reg::Field RCC_PLLSAI1CFGR_PLLSAI1QEN = reg::bit(20);
inline constexpr reg::Field RCC_PLLSAI1CFGR_PLLSAI1Q{21, 0x3U};
inline constexpr reg::Field RCC_PLLSAI1CFGR_PLLSAI1REN = reg::bit(24);
inline constexpr reg::Field RCC_PLLSAI1CFGR_PLLSAI1R{25, 0x3U};

// CCIPR
inline constexpr reg::Field RCC_CCIPR_USART2SEL{2, 0x3U};
inline constexpr reg::Field RCC_CCIPR_I2C1SEL{12, 0x3U};
inline constexpr reg::Field RCC_CCIPR_CLK48SEL{26, 0x3U};

// USART2SEL values
inline constexpr uint32_t RCC_USART2SEL_PCLK1 = 0U;
inline constexpr uint32_t RCC_USART2SEL_SYSCLK = 1U;
inline constexpr uint32_t RCC_USART2SEL_HSI16 = 2U;
inline constexpr uint32_t RCC_USART2SEL_LSE = 3U;

// CSR
inline constexpr reg::Field RCC_CSR_MSISRANGE{8, 0xFU};

// NOLINTNEXTLINE(performance-no-int-to-ptr)
inline RCC_TypeDef* rcc() {
    return reinterpret_cast<RCC_TypeDef*>(RCC_BASE);
}
