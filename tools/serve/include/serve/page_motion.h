// The motion the pages ask for, as the sensor's scenario: a row every STEP of virtual time with
// the rates in force when the run reaches it. The page's bias and noise are the part's own: the
// bias a zero-rate offset on each axis (added to the rates, which is the same for a constant), the
// noise the part's white noise on each sample (the row carries it to the sensor model, whose
// draws are seeded: the same every run). A row is read only when the run's time needs it, so the
// rates follow the page as the run goes.
#pragma once

#include "devices/motion_scenario.h"
#include "serve/steering.h"

#include <optional>

namespace serve {

class PageMotion final : public devices::MotionScenario::RowSource {
  public:
    static constexpr trace::Nanoseconds STEP = 5'000'000;

    explicit PageMotion(const Steering& steering) : steering_(steering) {}

    std::optional<devices::MotionScenario::Row> next() override;

  private:
    const Steering& steering_;
    trace::Nanoseconds time_ = 0;
};

} // namespace serve
