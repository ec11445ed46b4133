// A device on the bus seen through a fault schedule (fault_schedule.h): while lost it acknowledges
// no address; a NACK burst refuses the addresses of the next transfers; a corrupted byte flips
// bits of the next byte read; a reset puts the sensor back at its power-on registers at the
// fault's time. Each fault takes effect at the first bus activity at or after its time.
#pragma once

#include <devices/fault_schedule.h>
#include <devices/mpu6050.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace devices {

class FaultyTarget final : public I2cTarget {
  public:
    FaultyTarget(Mpu6050& sensor, std::vector<Fault> faults)
        : sensor_(sensor), faults_(std::move(faults)) {}

    bool start(bool read, Nanoseconds now) override;
    bool write(uint8_t byte, Nanoseconds now) override;
    uint8_t read(Nanoseconds now) override;
    void stop(Nanoseconds now) override;

  private:
    void take_due(Nanoseconds now);

    Mpu6050& sensor_;
    std::vector<Fault> faults_;
    std::size_t next_ = 0;
    bool lost_ = false;
    uint32_t refusals_left_ = 0;
    uint8_t flip_next_ = 0;
    bool in_transfer_ = false; // the sensor took this transfer's address
};

} // namespace devices
