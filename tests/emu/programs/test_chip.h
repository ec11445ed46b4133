/* Registers of the emulated chip that the test programs touch. */
#pragma once
#include <stdint.h>

#define REG(addr) (*(volatile uint32_t*)(addr))
#define SYST_CSR REG(0xE000E010)
#define SYST_RVR REG(0xE000E014)
#define SYST_CVR REG(0xE000E018)
#define NVIC_ISER0 REG(0xE000E100)
#define NVIC_ISPR0 REG(0xE000E200)
#define NVIC_IPR(n) (*(volatile uint8_t*)(0xE000E400 + (n)))
#define SCB_ICSR REG(0xE000ED04)
#define SCB_AIRCR REG(0xE000ED0C)
#define SCB_SHPR_SYSTICK (*(volatile uint8_t*)0xE000ED23)
#define SCB_CPACR REG(0xE000ED88)
#define RCC_AHB2ENR REG(0x4002104C)
#define GPIOA_MODER REG(0x48000000)
#define GPIOA_BSRR REG(0x48000018)

void finish(void);

static inline void fpu_on(void) {
    SCB_CPACR |= 0xFu << 20;
    __asm volatile("dsb\n isb");
}

/* SysTick on the core clock with its interrupt. */
static inline void systick_start(uint32_t reload) {
    SYST_RVR = reload;
    SYST_CVR = 0;
    SYST_CSR = 7;
}
