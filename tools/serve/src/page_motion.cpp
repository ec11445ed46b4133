#include "serve/page_motion.h"

namespace serve {

std::optional<devices::MotionScenario::Row> PageMotion::next() {
    const Motion motion = steering_.motion();
    const devices::MotionScenario::Row row{.time = time_,
                                           .rates = {.x = motion.rates.x + motion.bias,
                                                     .y = motion.rates.y + motion.bias,
                                                     .z = motion.rates.z + motion.bias},
                                           .noise_dps = motion.noise};
    time_ += STEP;
    return row;
}

} // namespace serve
