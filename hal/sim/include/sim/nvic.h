// What the bring-up set in the interrupt controller: priority grouping, priorities, enables.
#pragma once

#include "hal_cortex.h"

#include <cstdint>
#include <map>
#include <optional>

namespace sim {

struct IrqRecord {
    std::optional<uint32_t> preempt_priority;
    uint32_t sub_priority = 0;
    bool enabled = false;
};

struct NvicState {
    std::optional<uint32_t> priority_grouping;
    std::map<IRQn_Type, IrqRecord> irqs; // only the lines that a call named
};

const NvicState& nvic();

} // namespace sim
