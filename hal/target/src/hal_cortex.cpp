// Interrupt priorities and enables in the NVIC and the SCB, and the idle step of a wait.
#include "hal_cortex.h"
#include "core_regs.h"
#include "hal_core.h"
#include "hal_nvic_math.h"
#include "hal_tick.h"

static constexpr uint32_t SCB_SHPR_FIRST_EXCEPTION = 4U; // SHPR[0] is MemManage (4)
static constexpr uint32_t EXCEPTION_NUMBER_MASK = 0xFU;

extern "C" {

void HAL_NVIC_SetPriorityGrouping(uint32_t PriorityGroup) {
    const uint32_t aircr = SCB->AIRCR & ~(SCB_AIRCR_VECTKEY.mask() | SCB_AIRCR_PRIGROUP.mask());
    SCB->AIRCR = aircr | SCB_AIRCR_VECTKEY.val(SCB_AIRCR_VECTKEY_VALUE) |
                 SCB_AIRCR_PRIGROUP.val(PriorityGroup);
}

// Interrupt lines have their byte in the NVIC, system exceptions (negative numbers) in SHPR.
void HAL_NVIC_SetPriority(IRQn_Type IRQn, uint32_t PreemptPriority, uint32_t SubPriority) {
    const uint32_t group = reg::read(SCB->AIRCR, SCB_AIRCR_PRIGROUP);
    const uint8_t priority = hal_math::nvic_priority_byte(group, PreemptPriority, SubPriority);
    if (IRQn >= 0) {
        nvic()->IPR[static_cast<uint32_t>(IRQn)] = priority;
    } else {
        const uint32_t exception = static_cast<uint32_t>(IRQn) & EXCEPTION_NUMBER_MASK;
        SCB->SHPR[exception - SCB_SHPR_FIRST_EXCEPTION] = priority;
    }
}

void HAL_NVIC_EnableIRQ(IRQn_Type IRQn) {
    if (IRQn >= 0) {
        const auto line = static_cast<uint32_t>(IRQn);
        nvic()->ISER[line / 32U] = 1U << (line % 32U);
    }
}

} // extern "C"

void HAL_WaitForTick(uint32_t /*tickstart*/, uint32_t /*ticks*/) {
    __NOP();
}
