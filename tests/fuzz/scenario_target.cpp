// Any bytes as a motion scenario: the parser either builds a scenario or says why not with a
// ScenarioError; any other exception escapes and is a finding. A scenario that parses is also
// sampled, to reach what the parser's checks must have made safe.
#include "fuzz_target.h"

#include "devices/motion_scenario.h"

#include <sstream>
#include <string>

namespace {

// The rates at every row, halfway to the next, and before the first and after the last.
void sample(const devices::MotionScenario& scenario) {
    const auto& rows = scenario.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        (void)scenario.rates(rows[i].time);
        if (i + 1 < rows.size()) {
            (void)scenario.rates(rows[i].time + (rows[i + 1].time - rows[i].time) / 2);
        }
    }
    if (!rows.empty()) {
        (void)scenario.rates(rows.front().time - 1);
        (void)scenario.rates(rows.back().time + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        const devices::MotionScenario scenario = devices::MotionScenario::parse(in);
        sample(scenario);
    } catch (const devices::ScenarioError&) { // NOLINT(bugprone-empty-catch): a refusal is fine
    }
    return 0;
}
