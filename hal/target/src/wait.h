// The bounded wait behind every poll of a flag: a dead peripheral ends it with a time-out.
#pragma once

#include "hal_tick.h"

#include <cstdint>

// Polls done() until it holds or more than timeout ms have passed since tickstart. A last look
// after the time-out keeps a flag that came up during a long pre-emption from counting as late.
template <typename Done> bool wait_until(Done done, uint32_t tickstart, uint32_t timeout) {
    while (!done()) {
        if ((HAL_GetTick() - tickstart) > timeout) {
            return done();
        }
    }
    return true;
}
