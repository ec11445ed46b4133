#include "serve/steered_pace.h"

#include <utility>

namespace serve {
namespace {

constexpr double TEN_TIMES = 10.0;

} // namespace

SteeredPace::SteeredPace(Steering& steering, tools::WallClock& clock, tools::Pacer::Warn warn)
    : steering_(steering), clock_(clock), warn_(std::move(warn)) {}

void SteeredPace::reach(trace::Nanoseconds time) {
    if (end_request_ != 0) {
        return;
    }
    steering_.reached(time);
    const Steering::Go go = steering_.wait_to_go([this] { about_to_wait(); });
    if (go.stop) {
        end_request_ = 1;
        return;
    }
    if (go.epoch != epoch_ || !pacer_) {
        epoch_ = go.epoch;
        pacer_.reset();
        if (go.speed != Speed::Max) {
            pacer_.emplace(clock_, go.speed == Speed::TenTimes ? TEN_TIMES : 1.0, warn_);
            pacer_->before_waits(before_wait());
        }
    }
    if (pacer_) {
        pacer_->reach(time);
    }
}

} // namespace serve
