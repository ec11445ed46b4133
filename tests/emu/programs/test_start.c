/* Start-up of the test programs: vector table, reset, and the spins the tests expect to
   find the core halted in. */
#include "test_chip.h"

extern uint32_t _sidata, _sdata, _edata, _sbss, _ebss, _estack;
int main(void);

void finish(void) {
    __asm volatile("cpsid i");
    for (;;) {
        __asm volatile("nop");
    }
}

void Default_Handler(void) {
    for (;;) {
        __asm volatile("nop");
    }
}

void HardFault_Handler(void) {
    for (;;) {
        __asm volatile("nop");
    }
}

void Reset_Handler(void) {
    uint32_t* src = &_sidata;
    for (uint32_t* dst = &_sdata; dst < &_edata;) {
        *dst++ = *src++;
    }
    for (uint32_t* dst = &_sbss; dst < &_ebss;) {
        *dst++ = 0;
    }
    main();
    finish();
}

#define WEAK_DEFAULT __attribute__((weak, alias("Default_Handler")))
void NMI_Handler(void) WEAK_DEFAULT;
void SVC_Handler(void) WEAK_DEFAULT;
void PendSV_Handler(void) WEAK_DEFAULT;
void SysTick_Handler(void) WEAK_DEFAULT;
void IRQ1_Handler(void) WEAK_DEFAULT;
void IRQ2_Handler(void) WEAK_DEFAULT;
void IRQ3_Handler(void) WEAK_DEFAULT;
void USART2_IRQHandler(void) WEAK_DEFAULT;

typedef void (*Vector)(void);
__attribute__((section(".vectors"), used)) const Vector vectors[16 + 85] = {
    (Vector)&_estack,
    Reset_Handler,
    NMI_Handler,
    HardFault_Handler,
    HardFault_Handler,
    HardFault_Handler,
    HardFault_Handler,
    0,
    0,
    0,
    0,
    SVC_Handler,
    Default_Handler,
    0,
    PendSV_Handler,
    SysTick_Handler,
    [16] = Default_Handler,
    IRQ1_Handler,
    IRQ2_Handler,
    IRQ3_Handler,
    [20 ... 53] = Default_Handler,
    USART2_IRQHandler, /* IRQ 38 */
    [55 ... 100] = Default_Handler,
};
