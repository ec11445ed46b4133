/* Code run from SRAM, then rewritten there by a store made after a wait on the tick (when the
   core runs outside the engine): the code must run as rewritten. */
#include "test_chip.h"

volatile uint32_t ticks;
volatile uint32_t result_before;
volatile uint32_t result_after;
static volatile uint16_t code[2] __attribute__((aligned(4)));

void SysTick_Handler(void) {
    ticks = ticks + 1;
}

typedef uint32_t (*function)(void);

int main(void) {
    code[0] = 0x2001; /* movs r0, #1 */
    code[1] = 0x4770; /* bx lr */
    const function f = (function)((uint32_t)code | 1u);
    result_before = f();
    systick_start(3999); /* 1 ms at 4 MHz */
    const uint32_t start = ticks;
    while (ticks - start < 3u) {
    }
    code[0] = code[0] + 1u; /* movs r0, #2 */
    result_after = f();
    return 0;
}
