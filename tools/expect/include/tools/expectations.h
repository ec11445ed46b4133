// An expectation file's checks as a sink of the run: each event goes to every expectation not
// yet broken, with the last few events kept, so that the verdict can show, for one that did not
// hold, the event that broke it with the events around it.
#pragma once

#include "tools/expectation.h"
#include "tools/sensor_report.h"
#include "trace/sink.h"

#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tools {

class Expectations final : public trace::Sink {
  public:
    // `source` names the file in the verdict.
    Expectations(std::vector<Expectation> expectations, std::string source);

    void pa8(trace::Nanoseconds time, bool level) override;
    void tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds bit_period) override;
    void i2c(const trace::I2cEvent& event) override { sensor_.i2c(event); }
    [[nodiscard]] bool wants_i2c() const override { return wants_sensor_; }
    void variables(trace::Nanoseconds time, const trace::Variables& vars) override;
    void halt(trace::Nanoseconds time, std::string_view function) override;
    void reset(trace::Nanoseconds time, std::string_view cause) override;
    void end(trace::Nanoseconds time) override;

    // Why an expectation did not hold, and the events around the one that broke it.
    struct Broken {
        std::string why;
        std::vector<std::string> before;
        std::string at;
        std::vector<std::string> after;

        // The events, one a line, the one that broke it marked `>`; each line after `indent`.
        [[nodiscard]] std::string events(const std::string& indent) const;
    };

    // Once the run has ended: a line for the whole, then one for each expectation, with why and
    // where for one that did not hold.
    void verdict(std::ostream& out) const;
    [[nodiscard]] bool all_held() const;
    [[nodiscard]] const std::vector<Expectation>& expectations() const { return expectations_; }
    // Of each expectation, in order: why it did not hold, if it did not.
    [[nodiscard]] const std::vector<std::optional<Broken>>& broken() const { return broken_; }
    [[nodiscard]] const std::string& source() const { return source_; }
    // Where the run ended.
    [[nodiscard]] trace::Nanoseconds end_time() const { return end_time_; }

  private:
    void see(const Seen& event);
    void broke(std::size_t n, std::string why, const std::string& at);

    std::vector<Expectation> expectations_;
    std::string source_;
    std::vector<std::optional<Broken>> broken_;
    std::deque<std::string> recent_;         // the last events, as the verdict shows them
    std::vector<std::size_t> wanting_after_; // broken ones whose following events are to come
    SensorReport sensor_;
    bool wants_sensor_ = false;
    std::optional<std::string> halted_in_;
    std::optional<trace::Variables> last_state_;
    trace::Nanoseconds end_time_ = 0;
};

} // namespace tools
