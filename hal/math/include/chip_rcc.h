// The fields of the RCC registers and the values they take, named as the reference manual names
// them: the one table of them for the HAL's registers and the emulator's model.
#pragma once

#include "chip_field.h"

#include <cstdint>

namespace chip::rcc {

// CR
inline constexpr Field CR_MSION = bit(0);
inline constexpr Field CR_MSIRDY = bit(1);
inline constexpr Field CR_MSIPLLEN = bit(2);
inline constexpr Field CR_MSIRGSEL = bit(3);
inline constexpr Field CR_MSIRANGE{4, 0xFU};
inline constexpr Field CR_HSION = bit(8);
inline constexpr Field CR_HSIKERON = bit(9);
inline constexpr Field CR_HSIRDY = bit(10);
inline constexpr Field CR_HSIASFS = bit(11);
inline constexpr Field CR_HSEON = bit(16);
inline constexpr Field CR_HSERDY = bit(17);
inline constexpr Field CR_HSEBYP = bit(18);
inline constexpr Field CR_CSSON = bit(19);
inline constexpr Field CR_PLLON = bit(24);
inline constexpr Field CR_PLLRDY = bit(25);
inline constexpr Field CR_PLLSAI1ON = bit(26);
inline constexpr Field CR_PLLSAI1RDY = bit(27);

// ICSCR
inline constexpr Field ICSCR_MSITRIM{8, 0xFFU};

// CFGR
inline constexpr Field CFGR_SW{0, 0x3U};
inline constexpr Field CFGR_SWS{2, 0x3U};
inline constexpr Field CFGR_HPRE{4, 0xFU};
inline constexpr Field CFGR_PPRE1{8, 0x7U};
inline constexpr Field CFGR_PPRE2{11, 0x7U};
inline constexpr Field CFGR_STOPWUCK = bit(15);
inline constexpr Field CFGR_MCOSEL{24, 0xFU};
inline constexpr Field CFGR_MCOPRE{28, 0x7U};
// SW and SWS values.
inline constexpr uint32_t SW_MSI = 0;
inline constexpr uint32_t SW_HSI16 = 1;
inline constexpr uint32_t SW_HSE = 2;
inline constexpr uint32_t SW_PLL = 3;
// HPRE values from 8 and PPRE values from 4 divide.
inline constexpr uint32_t HPRE_DIVIDES = 8;
inline constexpr uint32_t PPRE_DIVIDES = 4;

// PLLCFGR; PLLSAI1CFGR has N, P, Q and R at the same places (source and M come from PLLCFGR).
inline constexpr Field PLLCFGR_PLLSRC{0, 0x3U};
inline constexpr Field PLLCFGR_PLLM{4, 0x7U};
inline constexpr Field PLLCFGR_PLLN{8, 0x7FU};
inline constexpr Field PLLCFGR_PLLPEN = bit(16);
inline constexpr Field PLLCFGR_PLLP = bit(17);
inline constexpr Field PLLCFGR_PLLQEN = bit(20);
inline constexpr Field PLLCFGR_PLLQ{21, 0x3U};
inline constexpr Field PLLCFGR_PLLREN = bit(24);
inline constexpr Field PLLCFGR_PLLR{25, 0x3U};
inline constexpr Field PLLCFGR_PLLPDIV{27, 0x1FU};
// PLLSAI1CFGR: N, P, Q and R at PLLCFGR's places (its input stage is the main PLL's).
inline constexpr Field PLLSAI1CFGR_PLLSAI1N = PLLCFGR_PLLN;
inline constexpr Field PLLSAI1CFGR_PLLSAI1PEN = PLLCFGR_PLLPEN;
inline constexpr Field PLLSAI1CFGR_PLLSAI1P = PLLCFGR_PLLP;
inline constexpr Field PLLSAI1CFGR_PLLSAI1QEN = PLLCFGR_PLLQEN;
inline constexpr Field PLLSAI1CFGR_PLLSAI1Q = PLLCFGR_PLLQ;
inline constexpr Field PLLSAI1CFGR_PLLSAI1REN = PLLCFGR_PLLREN;
inline constexpr Field PLLSAI1CFGR_PLLSAI1R = PLLCFGR_PLLR;
// PLLSRC values.
inline constexpr uint32_t PLLSRC_NONE = 0;
inline constexpr uint32_t PLLSRC_MSI = 1;
inline constexpr uint32_t PLLSRC_HSI16 = 2;
inline constexpr uint32_t PLLSRC_HSE = 3;
// PLLP when PLLPDIV is below 2.
inline constexpr uint32_t PLLP_7 = 7;
inline constexpr uint32_t PLLP_17 = 17;
inline constexpr uint32_t PLLPDIV_MIN = 2;

// CIER and CIFR: the ready interrupts and flags.
inline constexpr Field CIER_READY_IE{0, 0x7FU}; // LSI, LSE, MSI, HSI, HSE, PLL, PLLSAI1
inline constexpr Field CIER_LSECSSIE = bit(9);
inline constexpr Field CIER_HSI48RDYIE = bit(10);
inline constexpr Field CIFR_MSIRDYF = bit(2);
inline constexpr Field CIFR_HSIRDYF = bit(3);
inline constexpr Field CIFR_HSERDYF = bit(4);
inline constexpr Field CIFR_PLLRDYF = bit(5);
inline constexpr Field CIFR_PLLSAI1RDYF = bit(6);
inline constexpr Field CIFR_HSI48RDYF = bit(10);

// CCIPR kernel clock selections.
inline constexpr Field CCIPR_USART2SEL{2, 0x3U};
inline constexpr Field CCIPR_I2C1SEL{12, 0x3U};
inline constexpr Field CCIPR_CLK48SEL{26, 0x3U};
// USART2SEL and I2C1SEL values (USART2SEL's 3 is LSE; I2C1SEL's 3 is reserved).
inline constexpr uint32_t KERNEL_PCLK = 0;
inline constexpr uint32_t KERNEL_SYSCLK = 1;
inline constexpr uint32_t KERNEL_HSI16 = 2;
inline constexpr uint32_t KERNEL_LSE = 3;
// CLK48SEL values.
inline constexpr uint32_t CLK48_HSI48 = 0;
inline constexpr uint32_t CLK48_PLLSAI1Q = 1;
inline constexpr uint32_t CLK48_PLLQ = 2;
inline constexpr uint32_t CLK48_MSI = 3;

// CSR: MSI range after standby, remove-flags and the reset flags.
inline constexpr Field CSR_MSISRANGE{8, 0xFU};
inline constexpr Field CSR_RMVF = bit(23);
inline constexpr Field CSR_RESET_FLAGS{24, 0xFFU};
inline constexpr Field CSR_PINRSTF = bit(26);
inline constexpr Field CSR_BORRSTF = bit(27);

// CRRCR
inline constexpr Field CRRCR_HSI48ON = bit(0);
inline constexpr Field CRRCR_HSI48RDY = bit(1);

} // namespace chip::rcc
