/* One fault or stop per build (CASE): the tests expect the named halt. */
#include "test_chip.h"

volatile float sink;
volatile uint32_t reached;

int main(void) {
#if CASE == 1 /* read outside the memory map: bus fault, escalated */
    reached = REG(0x60000000);
#elif CASE == 2 /* undefined instruction: usage fault, escalated */
    __asm volatile("udf #0");
#elif CASE == 3 /* FP instruction with CP10/CP11 off: NOCP usage fault, escalated */
    sink = sink * 3.0f;
#elif CASE == 4 /* an enabled line without a handler of its own */
    NVIC_ISER0 = 1u << 5;
    NVIC_ISPR0 = 1u << 5;
#elif CASE == 5 /* masked spin while the tick keeps running */
    systick_start(3999);
    for (volatile int i = 0; i < 10; ++i) {
    }
    __asm volatile("cpsid i");
    for (;;) {
        __asm volatile("nop");
    }
#elif CASE == 6 /* a supervisor call returns; the program then finishes */
    __asm volatile("svc #1");
#elif CASE == 7 /* counts for ever with the tick pending but masked (FPU on: no FP watch) */
    fpu_on();
    systick_start(3999);
    __asm volatile("cpsid i");
    for (;;) {
        ++reached;
    }
#elif CASE == 8 /* the same count with the tick taken: the reference for case 7's speed */
    fpu_on();
    systick_start(3999);
    for (;;) {
        ++reached;
    }
#endif
    reached = 1;
    return 0;
}

void SVC_Handler(void) {
    reached = 2;
}

#if CASE == 8
volatile uint32_t ticks;

void SysTick_Handler(void) {
    ticks = ticks + 1;
}
#endif
