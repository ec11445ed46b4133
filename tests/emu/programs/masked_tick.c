/* The SysTick exception made to wait: with PRIMASK set the core spins until the tick is pending,
   drops PA8, spins on for a while, raises PA8 and only then lets the exception in. It waited from
   its wrap, at most a round of the first spin before PA8's fall, to just after PA8's rise. */
#include "test_chip.h"

#define ICSR_PENDSTSET (1u << 26)

volatile uint32_t taken;

void SysTick_Handler(void) {
    taken = 1;
    finish();
}

int main(void) {
    pa8_start_high();
    __asm volatile("cpsid i");
    systick_start(3999); /* 1 ms at 4 MHz */
    while ((SCB_ICSR & ICSR_PENDSTSET) == 0) {
    }
    GPIOA_BSRR = 1u << 24;
    for (volatile uint32_t n = 0; n < 200; ++n) {
    }
    GPIOA_BSRR = 1u << 8;
    __asm volatile("cpsie i");
    for (;;) {
    }
}
