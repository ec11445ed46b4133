/* Delays on a counting tick handler, written the ways a wait on the tick is written: until a
   count is reached (unsigned and signed, across the wrap of the count), until it equals a value,
   and on the count read through SRAM2's alias. Each wait toggles PA8. */
#include "test_chip.h"

/* The count, at the bottom of SRAM2 (the stack is at its top), and at SRAM2's alias. */
#define ticks (*(volatile uint32_t*)0x20020000u)
#define ticks_at_alias (*(volatile uint32_t*)0x10000000u)

void SysTick_Handler(void) {
    ticks = ticks + 1;
}

static void toggle(uint32_t n) {
    GPIOA_BSRR = (n & 1u) ? (1u << 8) : (1u << 24);
}

int main(void) {
    pa8_start_high();
    ticks = 0xFFFFFFF0u; /* the count wraps during the waits */
    systick_start(3999); /* 1 ms at 4 MHz */
    for (uint32_t n = 0; n < 16; ++n) {
        const uint32_t start = ticks;
        switch (n % 4) {
        case 0:
            while (ticks - start < 19u) {
            }
            break;
        case 1:
            while ((int32_t)(ticks - (start + 16u)) < 0) {
            }
            break;
        case 2:
            while (ticks != start + 21u) {
            }
            break;
        default:
            while (ticks_at_alias - start <= 14u) {
            }
            break;
        }
        toggle(n);
    }
    return 0;
}
