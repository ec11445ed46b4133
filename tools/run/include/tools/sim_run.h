// A run of the firmware sources on the simulated board, as motion-sim makes it: from reset, with
// the firmware's globals back at their initial values, the scenario from the options, the sensor
// on I2C1 unless there is none, the board's faults, and the events, with what the firmware probe
// adds, to the sinks. The scenario is read when the run is built, so that a bad one is refused
// before any output is opened. One run at a time: the simulation is one per process.
#pragma once

#include "devices/motion_scenario.h"
#include "devices/mpu6050.h"
#include "tools/pacer.h"
#include "tools/run_options.h"
#include "tools/run_report.h"
#include "tools/runner.h"
#include "tools/sensor_on_bus.h"
#include "trace/sink.h"

#include <csignal>
#include <vector>

namespace tools {

class SimRun final : public Runner {
  public:
    // Reads the scenario the options name; InputError when it cannot be used.
    explicit SimRun(const RunOptions& options);
    // The same with the motion given, whatever scenario the options name.
    SimRun(const RunOptions& options, devices::MotionScenario scenario);

    RunReport run(const std::vector<trace::Sink*>& sinks) override;
    void pace_with(Pace& pace) override { pacer_ = &pace; }
    void end_on(const volatile std::sig_atomic_t& request) override { end_request_ = &request; }

    [[nodiscard]] trace::Nanoseconds length() const override { return length_; }
    [[nodiscard]] const devices::MotionScenario& motion() const override {
        return sensor_.part().scenario();
    }

  private:
    RunOptions options_;
    trace::Nanoseconds length_;
    SensorOnBus sensor_;
    Pace* pacer_ = nullptr;
    const volatile std::sig_atomic_t* end_request_;
};

} // namespace tools
