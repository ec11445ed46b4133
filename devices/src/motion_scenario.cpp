// Looking up the rates of a motion scenario at a moment.
#include <devices/motion_scenario.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace devices {

ScenarioError::ScenarioError(uint64_t line, const std::string& what)
    : std::runtime_error(what), line_(line) {}

namespace {

double between(double from, double to, double fraction) {
    return from + (to - from) * fraction;
}

} // namespace

MotionScenario MotionScenario::streamed(std::unique_ptr<RowSource> source) {
    MotionScenario scenario;
    scenario.source_ = std::move(source);
    scenario.streamed_ = true;
    return scenario;
}

// Pulls rows up to the first at or after `t`, then drops those before the last one at or
// before `t`, which no later time needs.
void MotionScenario::pull_until(Nanoseconds t) const {
    while (source_ && (rows_.empty() || rows_.back().time < t)) {
        if (auto row = source_->next()) {
            rows_.push_back(*row);
        } else {
            source_.reset();
        }
    }
    const auto after =
        std::upper_bound(rows_.begin(), rows_.end(), t,
                         [](Nanoseconds time, const Row& row) { return time < row.time; });
    if (after - rows_.begin() > 1) {
        rows_.erase(rows_.begin(), std::prev(after));
    }
}

MotionScenario::RowIt MotionScenario::row_after(Nanoseconds t) const {
    if (source_) {
        pull_until(t);
    }
    return std::upper_bound(rows_.begin(), rows_.end(), t,
                            [](Nanoseconds time, const Row& row) { return time < row.time; });
}

Rates MotionScenario::rates(Nanoseconds t) const {
    const auto after = row_after(t);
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

double MotionScenario::noise_dps(Nanoseconds t) const {
    const auto after = row_after(t);
    return after == rows_.begin() ? 0.0 : std::prev(after)->noise_dps;
}

MotionScenario::Segment MotionScenario::segment(Nanoseconds t) const {
    const auto after = row_after(t);
    if (after == rows_.begin()) {
        return {{}, {}, after == rows_.end() ? std::nullopt : std::optional(after->time)};
    }
    const auto& from = *std::prev(after);
    if (after == rows_.end()) {
        return {from.rates, {}, std::nullopt};
    }
    const double seconds = static_cast<double>(after->time - from.time) / 1e9;
    const Rates slope{(after->rates.x - from.rates.x) / seconds,
                      (after->rates.y - from.rates.y) / seconds,
                      (after->rates.z - from.rates.z) / seconds};
    return {rates(t), slope, after->time};
}

} // namespace devices
