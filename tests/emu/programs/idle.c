/* The tick drives a delay loop that polls it; PA8 toggles every few milliseconds, and the
   core sleeps in WFI for some of the waits. */
#include "test_chip.h"

volatile uint32_t ticks;

void SysTick_Handler(void) {
    ticks = ticks + 1;
}

/* A call in the loop, as the HAL's delay makes one: a round has several jumps. */
__attribute__((noinline)) static void wait_for_tick(void) {
    __asm volatile("nop");
}

static void delay(uint32_t ms) {
    const uint32_t start = ticks;
    while (ticks - start < ms + 1) {
        wait_for_tick();
    }
}

static void sleep_ms(uint32_t ms) {
    const uint32_t start = ticks;
    while (ticks - start < ms) {
        __asm volatile("wfi");
    }
}

int main(void) {
    pa8_start_high();
    systick_start(3999); /* 1 ms at 4 MHz */
    for (uint32_t n = 0;; ++n) {
        if (n % 4 == 3) {
            sleep_ms(2);
        } else {
            delay(3);
        }
        GPIOA_BSRR = (n & 1u) ? (1u << 8) : (1u << 24);
#ifdef ROUNDS
        if (n == ROUNDS) {
            return 0;
        }
#endif
    }
}
