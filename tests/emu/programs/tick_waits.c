/* Waits on the tick while other interrupts come: SysTick every millisecond, whose handler moves
   `slow` only on every third tick, and USART2's transmit-complete interrupt, which arrives in
   the middle of a wait. Each round sends a byte, waits on `ticks` or on `slow`, and toggles
   PA8. */
#include "test_chip.h"

volatile uint32_t ticks;
volatile uint32_t slow;
volatile uint32_t sent;
static uint32_t countdown = 3;

void SysTick_Handler(void) {
    ticks = ticks + 1;
    if (--countdown == 0) {
        countdown = 3;
        slow = slow + 1;
    }
}

void USART2_IRQHandler(void) {
    usart2_transmit_complete_taken();
    sent = sent + 1;
}

static void wait_on(volatile uint32_t* counter, uint32_t count) {
    const uint32_t start = *counter;
    while (*counter - start < count) {
    }
}

int main(void) {
    pa8_start_high();
    usart2_start_with_interrupt();
    systick_start(3999); /* 1 ms at 4 MHz */
    for (uint32_t n = 0; n < 40; ++n) {
        usart2_send_with_interrupt(n);
        if ((n & 1u) != 0) {
            wait_on(&slow, 2);
        } else {
            wait_on(&ticks, 5);
        }
        GPIOA_BSRR = (n & 1u) ? (1u << 8) : (1u << 24);
    }
    return 0;
}
