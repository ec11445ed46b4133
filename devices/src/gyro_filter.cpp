#include <devices/gyro_filter.h>

#include <algorithm>
#include <cmath>

namespace devices {

namespace {

constexpr double PI = 3.14159265358979323846;

// A first-order lag's output after `seconds` of an input that starts at `u` and changes by
// `slope` per second, from `y`: exact.
double lag(double y, double u, double slope, double seconds, double tau) {
    const double steady = u + slope * seconds - tau * slope;
    return steady + (y - u + tau * slope) * std::exp(-seconds / tau);
}

} // namespace

void GyroFilter::set(uint8_t dlpf_cfg) {
    const FilterSetting& f = DLPF_TABLE.at(dlpf_cfg & 7U);
    tau_ = 1.0 / (2.0 * PI * f.bandwidth_hz);
    delay_ = static_cast<Nanoseconds>(std::llround(std::max(0.0, f.delay_s - tau_) * 1e9));
}

Rates GyroFilter::at(const MotionScenario& motion, Nanoseconds t) {
    while (time_ < t) {
        // The input is the motion `delay_` earlier: one linear piece of it at a time.
        const MotionScenario::Segment piece = motion.segment(time_ - delay_);
        Nanoseconds end = t;
        if (piece.until && *piece.until + delay_ < end) {
            end = *piece.until + delay_;
        }
        const double seconds = static_cast<double>(end - time_) / 1e9;
        state_ = {lag(state_.x, piece.at.x, piece.per_second.x, seconds, tau_),
                  lag(state_.y, piece.at.y, piece.per_second.y, seconds, tau_),
                  lag(state_.z, piece.at.z, piece.per_second.z, seconds, tau_)};
        time_ = end;
    }
    return state_;
}

} // namespace devices
