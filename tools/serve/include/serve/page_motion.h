// The motion the pages ask for, as the sensor's scenario: a row every STEP of virtual time with
// the rates in force when the run reaches it, each axis with the bias added and seeded noise of
// the standard deviation asked for (the same run of noise every run). A row is read only when the
// run's time needs it, so the rates follow the page as the run goes.
#pragma once

#include "devices/motion_scenario.h"
#include "serve/steering.h"

#include <optional>
#include <random>

namespace serve {

class PageMotion final : public devices::MotionScenario::RowSource {
  public:
    static constexpr trace::Nanoseconds STEP = 5'000'000;

    explicit PageMotion(const Steering& steering) : steering_(steering) {}

    std::optional<devices::MotionScenario::Row> next() override;

  private:
    double felt(double rate, const Motion& motion);

    const Steering& steering_;
    trace::Nanoseconds time_ = 0;
    std::mt19937 random_{1};
};

} // namespace serve
