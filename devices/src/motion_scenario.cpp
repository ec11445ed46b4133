// Looking up the rates of a motion scenario at a moment.
#include <devices/motion_scenario.h>

#include <algorithm>

namespace devices {

ScenarioError::ScenarioError(uint64_t line, const std::string& what)
    : std::runtime_error(what), line_(line) {}

namespace {

double between(double from, double to, double fraction) {
    return from + (to - from) * fraction;
}

} // namespace

Rates MotionScenario::rates(Nanoseconds t) const {
    const auto after =
        std::upper_bound(rows_.begin(), rows_.end(), t,
                         [](Nanoseconds time, const Row& row) { return time < row.time; });
    if (after == rows_.begin()) {
        return {};
    }
    const auto& from = *std::prev(after);
    if (after == rows_.end()) {
        return from.rates;
    }
    const double fraction =
        static_cast<double>(t - from.time) / static_cast<double>(after->time - from.time);
    return {between(from.rates.x, after->rates.x, fraction),
            between(from.rates.y, after->rates.y, fraction),
            between(from.rates.z, after->rates.z, fraction)};
}

} // namespace devices
