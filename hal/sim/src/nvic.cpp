// The interrupt controller's settings, recorded as the bring-up makes them.
#include "sim/nvic.h"

#include "internal.h"

namespace sim {

namespace {
NvicState state; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
} // namespace

const NvicState& nvic() {
    return state;
}

void detail::reset_nvic() {
    state = NvicState{};
}

} // namespace sim

extern "C" {

void HAL_NVIC_SetPriorityGrouping(uint32_t PriorityGroup) {
    sim::state.priority_grouping = PriorityGroup;
}

void HAL_NVIC_SetPriority(IRQn_Type IRQn, uint32_t PreemptPriority, uint32_t SubPriority) {
    sim::IrqRecord& record = sim::state.irqs[IRQn];
    record.preempt_priority = PreemptPriority;
    record.sub_priority = SubPriority;
}

// System exceptions are not enabled through the NVIC.
void HAL_NVIC_EnableIRQ(IRQn_Type IRQn) {
    if (IRQn >= 0) {
        sim::state.irqs[IRQn].enabled = true;
    }
}

} // extern "C"
