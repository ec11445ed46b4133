// Exception and interrupt handlers. Only the tick does work in normal operation; faults halt
// the core, and the memory, bus and usage faults, never enabled, arrive as a hard fault.
#include "stm32l4xx_it.h"

#include "main.h"

extern "C" {

void NMI_Handler(void) {
    for (;;) {
        __NOP();
    }
}

void HardFault_Handler(void) {
    for (;;) {
        __NOP();
    }
}

void MemManage_Handler(void) {
    for (;;) {
        __NOP();
    }
}

void BusFault_Handler(void) {
    for (;;) {
        __NOP();
    }
}

void UsageFault_Handler(void) {
    for (;;) {
        __NOP();
    }
}

void SVC_Handler(void) {}

void DebugMon_Handler(void) {}

void PendSV_Handler(void) {}

void SysTick_Handler(void) {
    HAL_IncTick();
}

void USART2_IRQHandler(void) {
    HAL_UART_IRQHandler(&huart2);
}

} // extern "C"
