/* Delays of many ticks, as the HAL's delay makes them, on a tick handler that only counts, while
   USART2's transmit-complete interrupt arrives in the middle of each delay. Each round sends a
   byte, waits 7 or 20 ms, and toggles PA8. */
#include "test_chip.h"

volatile uint32_t ticks;
volatile uint32_t sent;

void SysTick_Handler(void) {
    ticks = ticks + 1;
}

void USART2_IRQHandler(void) {
    usart2_transmit_complete_taken();
    sent = sent + 1;
}

static void delay(uint32_t ms) {
    const uint32_t start = ticks;
    while (ticks - start < ms + 1) {
    }
}

int main(void) {
    pa8_start_high();
    usart2_start_with_interrupt();
    systick_start(3999); /* 1 ms at 4 MHz */
    for (uint32_t n = 0; n < 20; ++n) {
        usart2_send_with_interrupt(n);
        delay((n & 1u) != 0 ? 7 : 20);
        GPIOA_BSRR = (n & 1u) ? (1u << 8) : (1u << 24);
    }
    return 0;
}
