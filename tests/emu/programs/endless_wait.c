/* A wait that no tick ends: the count it waits for has passed, so only the wrap of the 32-bit
   count would end it. The tick comes every 0.1 ms. */
#include "test_chip.h"

volatile uint32_t ticks;

void SysTick_Handler(void) {
    ticks = ticks + 1;
}

int main(void) {
    ticks = 1;
    systick_start(399); /* 0.1 ms at 4 MHz */
    while (ticks != 0) {
    }
    return 0;
}
