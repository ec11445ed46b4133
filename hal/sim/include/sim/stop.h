// The ways a simulated run stops. Both are thrown out of the firmware, so that a host program can
// unwind out of its endless loops; its sinks have been told before the throw.
#pragma once

#include "sim/time.h"

#include <stdexcept>
#include <string>

namespace sim {

class Stopped : public std::runtime_error {
  public:
    Stopped(const std::string& what, Nanoseconds time);
    [[nodiscard]] Nanoseconds time() const { return time_; }

  private:
    Nanoseconds time_;
};

// The firmware spins where nothing can interrupt it: it has stopped for good in `function`.
class Halted : public Stopped {
  public:
    Halted(const std::string& function, Nanoseconds time);
    [[nodiscard]] const std::string& function() const { return function_; }

  private:
    std::string function_;
};

// Virtual time reached the end of the run.
class RunEnded : public Stopped {
  public:
    explicit RunEnded(Nanoseconds time);
};

} // namespace sim
