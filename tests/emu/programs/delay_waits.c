/* Delays of many ticks, as the HAL's delay makes them, on a tick handler that only counts, while
   USART2's transmit-complete interrupt arrives in the middle of each delay. Each round sends a
   byte, waits 7 or 20 ms, and toggles PA8. */
#include "test_chip.h"

#define RCC_APB1ENR1 REG(0x40021058)
#define USART2_CR1 REG(0x40004400)
#define USART2_BRR REG(0x4000440C)
#define USART2_ICR REG(0x40004420)
#define USART2_TDR REG(0x40004428)
#define NVIC_ISER1 REG(0xE000E104)
#define USART2_IRQ 38u
#define CR1_TCIE (1u << 6)

volatile uint32_t ticks;
volatile uint32_t sent;

void SysTick_Handler(void) {
    ticks = ticks + 1;
}

void USART2_IRQHandler(void) {
    USART2_CR1 &= ~CR1_TCIE;
    USART2_ICR = 1u << 6;
    sent = sent + 1;
}

static void delay(uint32_t ms) {
    const uint32_t start = ticks;
    while (ticks - start < ms + 1) {
    }
}

int main(void) {
    RCC_AHB2ENR |= 1u;
    GPIOA_BSRR = 1u << 8;
    GPIOA_MODER = (GPIOA_MODER & ~(3u << 16)) | (1u << 16);
    RCC_APB1ENR1 |= 1u << 17;
    USART2_BRR = 417; /* 9600 baud at 4 MHz: a byte takes about a millisecond */
    USART2_CR1 = (1u << 3) | 1u;
    NVIC_ISER1 = 1u << (USART2_IRQ - 32u);
    systick_start(3999); /* 1 ms at 4 MHz */
    for (uint32_t n = 0; n < 20; ++n) {
        USART2_TDR = n;
        USART2_CR1 |= CR1_TCIE;
        delay((n & 1u) != 0 ? 7 : 20);
        GPIOA_BSRR = (n & 1u) ? (1u << 8) : (1u << 24);
    }
    return 0;
}
