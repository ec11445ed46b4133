#include "tools/run_inputs.h"

#include "tools/default_scenario.h"
#include "tools/errors.h"

#include <cmath>
#include <sstream>
#include <string>

namespace tools {

devices::MotionScenario load_scenario(const RunOptions& options) {
    try {
        if (options.scenario) {
            return devices::MotionScenario::load(*options.scenario);
        }
        std::istringstream built_in{std::string(DEFAULT_SCENARIO)};
        return devices::MotionScenario::parse(built_in);
    } catch (const devices::ScenarioError& error) {
        throw InputError(error.what());
    }
}

trace::Nanoseconds run_length(const RunOptions& options, const devices::MotionScenario& motion) {
    constexpr double NS_PER_S = 1e9;
    if (options.duration_s) {
        return std::llround(*options.duration_s * NS_PER_S);
    }
    if (!options.scenario) {
        return std::llround(BUILT_IN_DURATION_S * NS_PER_S);
    }
    const trace::Nanoseconds last_row = motion.rows().empty() ? 0 : motion.rows().back().time;
    return last_row + std::llround(AFTER_LAST_ROW_S * NS_PER_S);
}

} // namespace tools
