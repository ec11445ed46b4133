// Interrupt numbers and the NVIC calls of the bring-up.
#pragma once

#include "chip_peripherals.h"

#include <cstdint>

// Exception and interrupt numbers that the firmware names (system exceptions are negative).
enum IRQn_Type : int32_t {
    NonMaskableInt_IRQn = -14,
    HardFault_IRQn = -13,
    MemoryManagement_IRQn = -12,
    BusFault_IRQn = -11,
    UsageFault_IRQn = -10,
    SVCall_IRQn = -5,
    DebugMonitor_IRQn = -4,
    PendSV_IRQn = -2,
    SysTick_IRQn = -1,
    I2C1_EV_IRQn = chip::I2C1_BLOCK.irq,
    I2C1_ER_IRQn = chip::I2C1_BLOCK.irq_2,
    USART2_IRQn = chip::USART2_BLOCK.irq,
    USB_IRQn = chip::USB_BLOCK.irq,
};

inline constexpr uint32_t NVIC_PRIORITYGROUP_4 = 3U; // 4 bits pre-emption, 0 bits sub-priority
inline constexpr uint32_t NVIC_PRIO_BITS = 4U;

extern "C" {

void HAL_NVIC_SetPriorityGrouping(uint32_t PriorityGroup);
void HAL_NVIC_SetPriority(IRQn_Type IRQn, uint32_t PreemptPriority, uint32_t SubPriority);
void HAL_NVIC_EnableIRQ(IRQn_Type IRQn);

} // extern "C"
