// I2C interface of the STM32L452 (the generation with TIMINGR).
#pragma once

#include "reg.h"

#include <cstddef>
#include <cstdint>

struct I2C_TypeDef {
    volatile uint32_t CR1;
    volatile uint32_t CR2;
    volatile uint32_t OAR1;
    volatile uint32_t OAR2;
    volatile uint32_t TIMINGR;
    volatile uint32_t TIMEOUTR;
    volatile uint32_t ISR;
    volatile uint32_t ICR;
    volatile const uint32_t PECR;
    volatile const uint32_t RXDR;
    volatile uint32_t TXDR;
};

static_assert(offsetof(I2C_TypeDef, CR1) == 0x00);
static_assert(offsetof(I2C_TypeDef, CR2) == 0x04);
static_assert(offsetof(I2C_TypeDef, OAR1) == 0x08);
static_assert(offsetof(I2C_TypeDef, OAR2) == 0x0C);
static_assert(offsetof(I2C_TypeDef, TIMINGR) == 0x10);
static_assert(offsetof(I2C_TypeDef, TIMEOUTR) == 0x14);
static_assert(offsetof(I2C_TypeDef, ISR) == 0x18);
static_assert(offsetof(I2C_TypeDef, ICR) == 0x1C);
static_assert(offsetof(I2C_TypeDef, PECR) == 0x20);
static_assert(offsetof(I2C_TypeDef, RXDR) == 0x24);
static_assert(offsetof(I2C_TypeDef, TXDR) == 0x28);

// CR1
inline constexpr reg::Field I2C_CR1_PE = reg::bit(0);
inline constexpr reg::Field I2C_CR1_DNF{8, 0xFU};
inline constexpr reg::Field I2C_CR1_ANFOFF = reg::bit(12);
inline constexpr reg::Field I2C_CR1_NOSTRETCH = reg::bit(17);
inline constexpr reg::Field I2C_CR1_GCEN = reg::bit(19);

// CR2
inline constexpr reg::Field I2C_CR2_SADD{0, 0x3FFU};
inline constexpr reg::Field I2C_CR2_RD_WRN = reg::bit(10);
inline constexpr reg::Field I2C_CR2_ADD10 = reg::bit(11);
inline constexpr reg::Field I2C_CR2_START = reg::bit(13);
inline constexpr reg::Field I2C_CR2_STOP = reg::bit(14);
inline constexpr reg::Field I2C_CR2_NBYTES{16, 0xFFU};
inline constexpr reg::Field I2C_CR2_RELOAD = reg::bit(24);
inline constexpr reg::Field I2C_CR2_AUTOEND = reg::bit(25);

// OAR1, OAR2
inline constexpr reg::Field I2C_OAR1_OA1{0, 0x3FFU};
inline constexpr reg::Field I2C_OAR1_OA1MODE = reg::bit(10);
inline constexpr reg::Field I2C_OAR1_OA1EN = reg::bit(15);
inline constexpr reg::Field I2C_OAR2_OA2{1, 0x7FU};
inline constexpr reg::Field I2C_OAR2_OA2MSK{8, 0x7U};
inline constexpr reg::Field I2C_OAR2_OA2EN = reg::bit(15);

// TIMINGR: bits 27:24 are reserved
inline constexpr uint32_t I2C_TIMINGR_RESERVED_MASK = 0x0F000000U;

// ISR
inline constexpr reg::Field I2C_ISR_TXE = reg::bit(0);
inline constexpr reg::Field I2C_ISR_TXIS = reg::bit(1);
inline constexpr reg::Field I2C_ISR_RXNE = reg::bit(2);
inline constexpr reg::Field I2C_ISR_NACKF = reg::bit(4);
inline constexpr reg::Field I2C_ISR_STOPF = reg::bit(5);
inline constexpr reg::Field I2C_ISR_TC = reg::bit(6);
inline constexpr reg::Field I2C_ISR_TCR = reg::bit(7);
inline constexpr reg::Field I2C_ISR_BERR = reg::bit(8);
inline constexpr reg::Field I2C_ISR_ARLO = reg::bit(9);
inline constexpr reg::Field I2C_ISR_OVR = reg::bit(10);
inline constexpr reg::Field I2C_ISR_BUSY = reg::bit(15);

// ICR: each clear bit sits at the position of its ISR flag
inline constexpr reg::Field I2C_ICR_NACKCF = reg::bit(4);
inline constexpr reg::Field I2C_ICR_STOPCF = reg::bit(5);
inline constexpr reg::Field I2C_ICR_BERRCF = reg::bit(8);
inline constexpr reg::Field I2C_ICR_ARLOCF = reg::bit(9);
inline constexpr reg::Field I2C_ICR_OVRCF = reg::bit(10);

inline constexpr uint32_t I2C_NBYTES_MAX = 255U;
