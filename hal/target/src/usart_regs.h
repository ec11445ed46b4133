// USART of the STM32L452 (the generation with ISR and ICR).
#pragma once

#include "reg.h"

#include <cstddef>
#include <cstdint>

struct USART_TypeDef {
    volatile uint32_t CR1;
    volatile uint32_t CR2;
    volatile uint32_t CR3;
    volatile uint32_t BRR;
    uint32_t RESERVED0[2];
    volatile uint32_t RQR;
    volatile const uint32_t ISR;
    volatile uint32_t ICR;
    volatile const uint32_t RDR;
    volatile uint32_t TDR;
};

static_assert(offsetof(USART_TypeDef, CR1) == 0x00);
static_assert(offsetof(USART_TypeDef, CR2) == 0x04);
static_assert(offsetof(USART_TypeDef, CR3) == 0x08);
static_assert(offsetof(USART_TypeDef, BRR) == 0x0C);
static_assert(offsetof(USART_TypeDef, RQR) == 0x18);
static_assert(offsetof(USART_TypeDef, ISR) == 0x1C);
static_assert(offsetof(USART_TypeDef, ICR) == 0x20);
static_assert(offsetof(USART_TypeDef, RDR) == 0x24);
static_assert(offsetof(USART_TypeDef, TDR) == 0x28);

// CR1
inline constexpr reg::Field USART_CR1_UE = reg::bit(0);
inline constexpr reg::Field USART_CR1_RE = reg::bit(2);
inline constexpr reg::Field USART_CR1_TE = reg::bit(3);
inline constexpr reg::Field USART_CR1_PS = reg::bit(9);
inline constexpr reg::Field USART_CR1_PCE = reg::bit(10);
inline constexpr reg::Field USART_CR1_M0 = reg::bit(12);
inline constexpr reg::Field USART_CR1_M1 = reg::bit(28);

// CR2, CR3
inline constexpr reg::Field USART_CR2_STOP{12, 0x3U};
inline constexpr reg::Field USART_CR3_RTSE = reg::bit(8);
inline constexpr reg::Field USART_CR3_CTSE = reg::bit(9);
inline constexpr reg::Field USART_CR3_ONEBIT = reg::bit(11);

// BRR
inline constexpr reg::Field USART_BRR_BRR{0, 0xFFFFU};

// ISR
inline constexpr reg::Field USART_ISR_TC = reg::bit(6);
inline constexpr reg::Field USART_ISR_TXE = reg::bit(7);
inline constexpr reg::Field USART_ISR_TEACK = reg::bit(21);

// ICR: each clear bit sits at the position of its ISR flag
inline constexpr reg::Field USART_ICR_PECF = reg::bit(0);
inline constexpr reg::Field USART_ICR_FECF = reg::bit(1);
inline constexpr reg::Field USART_ICR_NCF = reg::bit(2);
inline constexpr reg::Field USART_ICR_ORECF = reg::bit(3);
inline constexpr reg::Field USART_ICR_TCCF = reg::bit(6);

// TDR
inline constexpr reg::Field USART_TDR_TDR{0, 0x1FFU};
