// The pace of a run that follows its scenario and is only watched from the page: it never waits,
// and tells the steering the virtual time the run has reached, for the state the pages are shown.
#pragma once

#include "serve/steering.h"
#include "tools/pacer.h"

namespace serve {

class ReachedTime final : public tools::Pace {
  public:
    explicit ReachedTime(Steering& steering) : steering_(steering) {}

    void reach(trace::Nanoseconds time) override { steering_.reached(time); }

  private:
    Steering& steering_;
};

} // namespace serve
