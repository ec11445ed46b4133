/* IT blocks run with and without a SysTick exception every few cycles: a walk whose steps are
   chosen by ITTE and ITETE blocks sums the same either way, the handler counts the ticks taken
   inside a block (the IT state in the frame it stacked), and `it_held` marks an instruction of a
   block for a debugger's breakpoint. */
#include "test_chip.h"

#define XPSR_IT_BITS 0x0600FC00u

volatile uint32_t ticks;
volatile uint32_t ticks_in_block;
volatile uint32_t quiet_sum;
volatile uint32_t ticking_sum;

void SysTick_Handler(void) {
    uint32_t frame;
    __asm volatile("mrs %0, msp" : "=r"(frame));
    ++ticks;
    if ((((volatile uint32_t*)frame)[7] & XPSR_IT_BITS) != 0) {
        ++ticks_in_block;
    }
}

static uint32_t walk(void) {
    uint32_t x = 7;
    uint32_t sum = 0;
    for (uint32_t n = 0; n < 3000; ++n) {
        __asm volatile("tst %[x], #1\n"
                       "itte ne\n"
                       "addne %[x], %[x], %[x], lsl #1\n"
                       ".global it_held\n"
                       "it_held:\n"
                       "addne %[x], %[x], #1\n"
                       "lsreq %[x], %[x], #1\n"
                       "cmp %[x], #100\n"
                       "itete hi\n"
                       "addhi %[s], %[s], #3\n"
                       "addls %[s], %[s], #1\n"
                       "eorhi %[s], %[s], %[x]\n"
                       "subls %[x], %[x], #0\n"
                       : [x] "+r"(x), [s] "+r"(sum)
                       :
                       : "cc");
        if (x < 2) {
            x = n + 7;
        }
    }
    return sum;
}

int main(void) {
    quiet_sum = walk();
    systick_start(59);
    ticking_sum = walk();
    finish();
    return 0;
}
