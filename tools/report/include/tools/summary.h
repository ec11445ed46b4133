// The report of a run for a person: the calibration line's edges with the rest band learnt by
// then, one line per run of equal bytes on the radio line, a halt if there was one, and at the
// end what the sensor did, the accumulators, and what it could not show.
#pragma once

#include "devices/mpu6050.h"
#include "tools/code_runs.h"
#include "tools/fault_outcomes.h"
#include "tools/sensor_report.h"
#include "trace/sink.h"

#include <ostream>
#include <string>
#include <vector>

namespace tools {

class Summary final : public trace::Sink {
  public:
    explicit Summary(std::ostream& out) : out_(out), runs_(out) {}

    void pa8(trace::Nanoseconds time, bool level) override;
    void band(trace::Nanoseconds /*time*/, const trace::Band& band) override { band_ = band; }
    void tx(trace::Nanoseconds time, uint8_t byte, trace::Picoseconds bit_period) override;
    void i2c(const trace::I2cEvent& event) override { sensor_.i2c(event); }
    void i2c_events(std::span<const trace::I2cEvent> events) override {
        for (const trace::I2cEvent& event : events) {
            sensor_.i2c(event);
        }
    }
    void variables(trace::Nanoseconds /*time*/, const trace::Variables& vars) override {
        vars_ = vars;
    }
    void halt(trace::Nanoseconds time, std::string_view function) override;
    void reset(trace::Nanoseconds time, std::string_view cause) override;
    void end(trace::Nanoseconds time) override;

    // Names the firmware's globals that the run could not read (its reports show 0 for them).
    void not_shown(const std::vector<std::string>& globals);
    // Says where the sensor read the end of its range (the motion went beyond it).
    void clipped(const std::vector<devices::Mpu6050::Clipping>& spans);
    // Says what the firmware sent after each fault of the schedule, up to `end`.
    void after_faults(const std::vector<devices::Fault>& faults, trace::Nanoseconds end);
    // A line of the run's own after the rest (the profile's).
    void line(const std::string& text) { out_ << text << '\n'; }

  private:
    std::ostream& out_;
    CodeRuns runs_;
    FaultOutcomes outcomes_;
    SensorReport sensor_;
    trace::Band band_{};
    trace::Variables vars_{};
};

} // namespace tools
