// How many messages the pages may send: at most LIMIT in any second of the wall clock, so that a
// page gone wild cannot keep the server busy; what is beyond is refused.
#pragma once

#include "tools/pacer.h"

#include <cstddef>
#include <deque>
#include <mutex>

namespace serve {

class MessageLimit {
  public:
    static constexpr std::size_t LIMIT = 100;
    static constexpr trace::Nanoseconds WINDOW = 1'000'000'000;

    explicit MessageLimit(tools::WallClock& clock) : clock_(clock) {}

    // True when one more message may be taken now, which is then counted.
    bool admit();

  private:
    tools::WallClock& clock_;
    std::mutex mutex_;
    std::deque<trace::Nanoseconds> taken_; // within the last WINDOW
};

} // namespace serve
