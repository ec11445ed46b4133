// The run's sensor as the bus sees it: the MPU-6050 model with the run's motion and profile, seen
// through the run's fault schedule (--faults) when there is one. Both runners attach `target()`.
#pragma once

#include "devices/faulty_target.h"
#include "devices/mpu6050.h"
#include "tools/run_options.h"

#include <optional>
#include <vector>

namespace tools {

class SensorOnBus {
  public:
    SensorOnBus(const RunOptions& options, devices::MotionScenario scenario);
    SensorOnBus(const SensorOnBus&) = delete;
    SensorOnBus& operator=(const SensorOnBus&) = delete;
    SensorOnBus(SensorOnBus&&) = delete;
    SensorOnBus& operator=(SensorOnBus&&) = delete;
    ~SensorOnBus() = default;

    [[nodiscard]] devices::I2cTarget& target() {
        return faulty_ ? static_cast<devices::I2cTarget&>(*faulty_) : part_;
    }
    [[nodiscard]] const devices::Mpu6050& part() const { return part_; }
    [[nodiscard]] const std::vector<devices::Fault>& faults() const { return faults_; }

  private:
    devices::Mpu6050 part_;
    std::vector<devices::Fault> faults_;
    std::optional<devices::FaultyTarget> faulty_;
};

} // namespace tools
