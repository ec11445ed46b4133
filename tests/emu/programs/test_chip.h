/* Registers of the emulated chip that the test programs touch. (chip_facts_test holds these
   values to the chip's table of peripherals.) */
#pragma once
#include <stdint.h>

#define REG(addr) (*(volatile uint32_t*)(addr))
#define SYST_CSR REG(0xE000E010)
#define SYST_RVR REG(0xE000E014)
#define SYST_CVR REG(0xE000E018)
#define NVIC_ISER0 REG(0xE000E100)
#define NVIC_ISPR0 REG(0xE000E200)
#define NVIC_IPR(n) (*(volatile uint8_t*)(0xE000E400 + (n)))
#define SCB_ICSR REG(0xE000ED04)
#define SCB_AIRCR REG(0xE000ED0C)
#define SCB_SHPR_SYSTICK (*(volatile uint8_t*)0xE000ED23)
#define SCB_CPACR REG(0xE000ED88)
#define NVIC_ISER1 REG(0xE000E104)
#define RCC_AHB2ENR REG(0x4002104C)
#define RCC_APB1ENR1 REG(0x40021058)
#define RCC_AHB2ENR_GPIOAEN (1u << 0)
#define RCC_APB1ENR1_USART2EN (1u << 17)
#define GPIOA_MODER REG(0x48000000)
#define GPIOA_BSRR REG(0x48000018)
#define GPIOA_AFRL REG(0x48000020)
#define USART2_CR1 REG(0x40004400)
#define USART2_BRR REG(0x4000440C)
#define USART2_ISR REG(0x4000441C)
#define USART2_ICR REG(0x40004420)
#define USART2_TDR REG(0x40004428)
#define USART2_IRQ 38u
#define USART2_TC (1u << 6) /* transmission complete: in ISR, ICR and (its interrupt) CR1 */

void finish(void);

static inline void fpu_on(void) {
    SCB_CPACR |= 0xFu << 20;
    __asm volatile("dsb\n isb");
}

/* SysTick on the core clock with its interrupt. */
static inline void systick_start(uint32_t reload) {
    SYST_RVR = reload;
    SYST_CVR = 0;
    SYST_CSR = 7;
}

/* PA8 an output, driven high. */
static inline void pa8_start_high(void) {
    RCC_AHB2ENR |= RCC_AHB2ENR_GPIOAEN;
    GPIOA_BSRR = 1u << 8;
    GPIOA_MODER = (GPIOA_MODER & ~(3u << 16)) | (1u << 16);
}

/* USART2 transmitting at 9600 baud on the 4 MHz reset clock (a byte takes about a
   millisecond) on PA2 (AF7), with its interrupt enabled in the NVIC. */
static inline void usart2_start_with_interrupt(void) {
    RCC_AHB2ENR |= RCC_AHB2ENR_GPIOAEN;
    GPIOA_AFRL = (GPIOA_AFRL & ~(0xFu << 8)) | (7u << 8);
    GPIOA_MODER = (GPIOA_MODER & ~(3u << 4)) | (2u << 4);
    RCC_APB1ENR1 |= RCC_APB1ENR1_USART2EN;
    USART2_BRR = 417;
    USART2_CR1 = (1u << 3) | 1u;
    NVIC_ISER1 = 1u << (USART2_IRQ - 32u);
}

/* Sends a byte; the transmit-complete interrupt comes once it is out. */
static inline void usart2_send_with_interrupt(uint32_t byte) {
    USART2_TDR = byte;
    USART2_CR1 |= USART2_TC;
}

/* In the handler: the interrupt turned off and its flag cleared. */
static inline void usart2_transmit_complete_taken(void) {
    USART2_CR1 &= ~USART2_TC;
    USART2_ICR = USART2_TC;
}
