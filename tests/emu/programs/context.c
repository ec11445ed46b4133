/* A SysTick handler that clobbers every caller-saved register interrupts a workload that
   checks its results against a reference computed with the tick off. */
#include "test_chip.h"

volatile uint32_t ticks;
volatile uint32_t errors;
volatile uint32_t rounds;
volatile uint32_t exc_return_seen;

#ifdef WITH_FP
typedef float Value;
static Value work(uint32_t i) {
    float x = (float)i * 0.37f + 1.0f;
    for (int k = 0; k < 24; ++k) {
        x = x * 1.0001f + 0.5f / (x + 1.0f);
    }
    return x;
}
#define CLOBBER_FP                                                                                 \
    "mov r0, #0x55\n vmov s0, r0\n vmov s1, r0\n vmov s2, r0\n vmov s3, r0\n"                      \
    "vmov s4, r0\n vmov s5, r0\n vmov s6, r0\n vmov s7, r0\n vmov s8, r0\n"                        \
    "vmov s9, r0\n vmov s10, r0\n vmov s11, r0\n vmov s12, r0\n vmov s13, r0\n"                    \
    "vmov s14, r0\n vmov s15, r0\n mov r1, #0x03C00000\n vmsr fpscr, r1\n"
#else
typedef uint32_t Value;
static Value work(uint32_t i) {
    uint32_t x = i * 2654435761u;
    for (int k = 0; k < 24; ++k) {
        x = (x << 5) ^ (x >> 3) ^ (x + (uint32_t)k);
    }
    return x;
}
#define CLOBBER_FP ""
#endif

__attribute__((naked)) void SysTick_Handler(void) {
    __asm volatile("ldr r0, =exc_return_seen\n str lr, [r0]\n"
                   "ldr r0, =ticks\n ldr r1, [r0]\n adds r1, #1\n str r1, [r0]\n" CLOBBER_FP
                   "mov r0, #0xAA\n mov r1, r0\n mov r2, r0\n mov r3, r0\n mov r12, r0\n"
                   "movs r0, #0\n cmp r0, #1\n"
                   "bx lr\n");
}

static Value reference[64];

int main(void) {
#ifdef WITH_FP
    fpu_on();
#endif
    for (uint32_t i = 0; i < 64; ++i) {
        reference[i] = work(i);
    }
    systick_start(397);
    while (ticks < 300) {
        for (uint32_t i = 0; i < 64; ++i) {
            const Value v = work(i);
            uint32_t got;
            uint32_t want;
            __builtin_memcpy(&got, &v, sizeof got);
            __builtin_memcpy(&want, &reference[i], sizeof want);
            if (got != want) {
                ++errors;
            }
        }
        ++rounds;
    }
    SYST_CSR = 0;
    return 0;
}
