// One expectation on a run, as an expectation file states it: what it looks at of the run's
// events as they come, and of the run's end, and why it did not hold when it did not.
#pragma once

#include "trace/sink.h"

#include <memory>
#include <optional>
#include <string>

namespace tools {

// An event of the run as the expectations see it.
struct Seen {
    enum class Kind { Pa8, Tx, Halt, Reset, End };
    trace::Nanoseconds time;
    Kind kind;
    int value = 0;      // PA8's level, the byte sent
    std::string text{}; // where the firmware halted, why the chip was reset
};

// What the run left at its end.
struct RunEnd {
    trace::Nanoseconds time;
    std::optional<std::string> halted_in;
    std::string sensor;                         // as the summary says it
    std::optional<trace::Variables> last_state; // the firmware's, at the last byte
};

class Check {
  public:
    Check() = default;
    Check(const Check&) = delete;
    Check& operator=(const Check&) = delete;
    Check(Check&&) = delete;
    Check& operator=(Check&&) = delete;
    virtual ~Check() = default;

    // An event of the run: why the expectation is broken, once this event breaks it.
    virtual std::optional<std::string> see(const Seen& event) = 0;
    // The run's end: why the expectation did not hold, when it did not.
    virtual std::optional<std::string> finish(const RunEnd& end) = 0;
    // Whether it looks at the sensor (the I2C events).
    [[nodiscard]] virtual bool wants_sensor() const { return false; }
};

struct Expectation {
    unsigned line;    // in its file; 0 for one given otherwise (a stored log)
    std::string text; // as written there
    std::unique_ptr<Check> check;

    // "line N: TEXT", or the text alone for one given otherwise.
    [[nodiscard]] std::string name() const {
        return line == 0 ? text : "line " + std::to_string(line) + ": " + text;
    }
};

} // namespace tools
