/* A SysTick handler that breaks the calling convention: it leaves the count it stored in r5,
   which an exception return does not restore. The waits compare the count with r5, set 20
   ticks ahead: on the core each ends at the next tick, when the handler has put the count in
   r5. PA8 falls before and rises after each wait. */
#include "test_chip.h"

volatile uint32_t ticks;

__attribute__((naked)) void SysTick_Handler(void) {
    __asm volatile("ldr r3, =ticks\n"
                   "ldr r5, [r3]\n"
                   "adds r5, #1\n"
                   "str r5, [r3]\n"
                   "bx lr\n"
                   ".ltorg\n");
}

/* 120 waits, each between a fall and a rise of PA8; r4-r7 are saved for the caller. */
__attribute__((naked)) static void waits(void) {
    __asm volatile("push {r4-r7, lr}\n"
                   "ldr r6, =0x48000018\n" /* GPIOA_BSRR */
                   "movs r7, #120\n"
                   "2: ldr r0, =0x01000000\n"
                   "str r0, [r6]\n"
                   "ldr r3, =ticks\n"
                   "ldr r5, [r3]\n"
                   "adds r5, #20\n"
                   "1: ldr r2, [r3]\n"
                   "cmp r2, r5\n"
                   "bne 1b\n"
                   "ldr r0, =0x00000100\n"
                   "str r0, [r6]\n"
                   "subs r7, #1\n"
                   "bne 2b\n"
                   "pop {r4-r7, pc}\n"
                   ".ltorg\n");
}

int main(void) {
    pa8_start_high();
    systick_start(3999); /* 1 ms at 4 MHz */
    waits();
    return 0;
}
