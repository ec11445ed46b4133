#include "tools/sensor_on_bus.h"

#include "tools/run_inputs.h"

namespace tools {

SensorOnBus::SensorOnBus(const RunOptions& options, devices::MotionScenario scenario)
    : part_(std::move(scenario), options.whoami, load_sensor_profile(options)),
      faults_(load_faults(options)) {
    if (!faults_.empty()) {
        faulty_.emplace(part_, faults_);
    }
}

} // namespace tools
