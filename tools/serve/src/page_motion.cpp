#include "serve/page_motion.h"

namespace serve {

std::optional<devices::MotionScenario::Row> PageMotion::next() {
    const Motion motion = steering_.motion();
    const devices::MotionScenario::Row row{.time = time_,
                                           .rates = {.x = felt(motion.rates.x, motion),
                                                     .y = felt(motion.rates.y, motion),
                                                     .z = felt(motion.rates.z, motion)}};
    time_ += STEP;
    return row;
}

double PageMotion::felt(double rate, const Motion& motion) {
    if (motion.noise == 0.0) {
        return rate + motion.bias;
    }
    return rate + motion.bias + std::normal_distribution<double>(0.0, motion.noise)(random_);
}

} // namespace serve
