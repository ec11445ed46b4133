/* Masking and pre-emption: PRIMASK holds a pending tick back until it drops; a higher
   priority line pre-empts a running handler, a lower or equal one waits for it; BASEPRI masks
   by level; with PRIGROUP 7 nothing pre-empts. Each handler writes its mark into `order`. */
#include "test_chip.h"

volatile char order[64];
volatile uint32_t length;
volatile uint32_t ticks_while_masked;
volatile uint32_t ticks_after_unmask;
volatile uint32_t aircr_after_bad_key;
volatile uint32_t phase;
volatile uint32_t vectactive_nested;

static void mark(char c) {
    order[length++] = c;
}

void SysTick_Handler(void) {
    mark('S');
    if (phase == 1) {
        NVIC_ISPR0 = 1u << 1; /* priority 0: pre-empts */
    }
    if (phase == 3) {
        NVIC_ISPR0 = 1u << 1; /* no pre-emption with PRIGROUP 7 */
    }
    mark('s');
}

void IRQ1_Handler(void) {
    if (phase == 5) {
        vectactive_nested = SCB_ICSR & 0x1FFu; /* this line, not the one it pre-empted */
    }
    mark('A');
    if (phase == 2) {
        SCB_ICSR = 1u << 26;  /* SysTick is lower: it waits */
        NVIC_ISPR0 = 1u << 3; /* line 3 has the same priority as line 1: it waits too */
    }
    mark('a');
}

void IRQ2_Handler(void) {
    mark('B');
    if (phase == 5) {
        NVIC_ISPR0 = 1u << 1; /* line 1 (priority 0) pre-empts line 2 (0xC0) */
    }
}

void IRQ3_Handler(void) {
    mark('C');
}

int main(void) {
    SCB_SHPR_SYSTICK = 0xF0;
    NVIC_IPR(1) = 0x00;
    NVIC_IPR(2) = 0xC0;
    NVIC_IPR(3) = 0x00;
    NVIC_ISER0 = (1u << 1) | (1u << 2) | (1u << 3);

    __asm volatile("cpsid i");
    SCB_ICSR = 1u << 26; /* PENDSTSET */
    for (volatile int i = 0; i < 100; ++i) {
    }
    ticks_while_masked = length;
    __asm volatile("cpsie i");
    ticks_after_unmask = length;
    mark('|');

    phase = 1;
    SCB_ICSR = 1u << 26;
    mark('|');

    phase = 2;
    NVIC_ISPR0 = 1u << 1;
    mark('|');

    phase = 0;
    __asm volatile("msr basepri, %0" ::"r"(0x80u));
    NVIC_ISPR0 = 1u << 2; /* 0xC0 is masked by BASEPRI 0x80 */
    mark('-');
    NVIC_ISPR0 = 1u << 1; /* 0x00 is not */
    mark('-');
    __asm volatile("msr basepri, %0" ::"r"(0u));
    mark('|');

    phase = 5;
    NVIC_ISPR0 = 1u << 2;
    mark('|');

    SCB_AIRCR = 0x00000700u; /* no key: ignored */
    aircr_after_bad_key = SCB_AIRCR;
    SCB_AIRCR = 0x05FA0700u;
    phase = 3;
    SCB_ICSR = 1u << 26;
    mark('|');
    return 0;
}
