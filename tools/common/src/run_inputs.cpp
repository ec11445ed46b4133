#include "tools/run_inputs.h"

#include "tools/default_scenario.h"
#include "tools/errors.h"

#include <cmath>
#include <sstream>
#include <string>

namespace tools {

namespace {

constexpr double DEFAULT_DURATION_S = 20.0;

} // namespace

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

trace::Nanoseconds run_length(const RunOptions& options) {
    return std::llround(options.duration_s.value_or(DEFAULT_DURATION_S) * 1e9);
}

} // namespace tools
