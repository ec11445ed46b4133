// A wall clock for the tests of pacing, in virtual time: it reads `start` until slept on, then
// the time slept to; a test may make the host lose time at a chosen moment. It keeps every sleep.
#pragma once

#include "tools/pacer.h"

#include <algorithm>
#include <vector>

namespace support {

class FakeWallClock : public tools::WallClock {
  public:
    explicit FakeWallClock(trace::Nanoseconds start) : wall_(start) {}

    trace::Nanoseconds now() override { return wall_; }
    void sleep_until(trace::Nanoseconds time) override {
        sleeps.push_back(time);
        wall_ = std::max(wall_, time);
    }
    void lose(trace::Nanoseconds time) { wall_ += time; }

    std::vector<trace::Nanoseconds> sleeps;

  private:
    trace::Nanoseconds wall_;
};

} // namespace support
