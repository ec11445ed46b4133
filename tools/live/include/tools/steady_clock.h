// The host's monotonic clock, as a run paced to real time reads it.
#pragma once

#include "tools/pacer.h"

namespace tools {

class SteadyClock final : public WallClock {
  public:
    trace::Nanoseconds now() override;
    void sleep_until(trace::Nanoseconds time) override;
};

} // namespace tools
