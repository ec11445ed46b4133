// The pace of a served run: each virtual time the run reaches waits while the run is paused or no
// page watches, then for its moment on the wall clock at the speed asked for (the Pacer of
// --realtime, taken afresh at each resume, new speed or first page), or not at all at full
// speed. Once a restart is asked for or a signal came, it stops waiting and raises the run's end
// request, so that the run ends where it has got to.
#pragma once

#include "serve/steering.h"
#include "tools/pacer.h"

#include <csignal>
#include <cstdint>
#include <optional>

namespace serve {

class SteeredPace final : public tools::Pace {
  public:
    SteeredPace(Steering& steering, tools::WallClock& clock, tools::Pacer::Warn warn);

    void reach(trace::Nanoseconds time) override;
    // Non-zero once the run is to end.
    [[nodiscard]] const volatile std::sig_atomic_t& end_request() const { return end_request_; }

  private:
    Steering& steering_;
    tools::WallClock& clock_;
    tools::Pacer::Warn warn_;
    std::optional<tools::Pacer> pacer_;
    uint64_t epoch_ = 0;
    volatile std::sig_atomic_t end_request_ = 0;
};

} // namespace serve
