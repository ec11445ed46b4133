// GPIO ports A and H: each pin's configuration and output latch, and the history of PA8.
#pragma once

#include "sim/time.h"

#include <cstdint>
#include <vector>

namespace sim {

enum class Port { A, H };

struct Pin {
    uint32_t mode = 0; // GPIO_MODE_x
    uint32_t pull = 0;
    uint32_t speed = 0;
    uint32_t alternate = 0;
    bool latch = false;
    // An output or alternate-function pin drives its line.
    [[nodiscard]] bool driven() const;
};

Pin pin(Port port, unsigned index);

struct LevelChange {
    Nanoseconds time;
    bool level;
};
// Every change of the level that PA8 drives as an output, the first drive included.
const std::vector<LevelChange>& pa8_changes();

} // namespace sim
