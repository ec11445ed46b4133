/* With PRIMASK set the SysTick exception is never taken, but its wrap still makes it pending:
   the core spins on ICSR.PENDSTSET until the first wrap, then drops PA8. */
#include "test_chip.h"

#define ICSR_PENDSTSET (1u << 26)

int main(void) {
    pa8_start_high();
    __asm volatile("cpsid i");
    systick_start(3999); /* 1 ms at 4 MHz */
    while ((SCB_ICSR & ICSR_PENDSTSET) == 0) {
    }
    GPIOA_BSRR = 1u << 24;
    return 0;
}
