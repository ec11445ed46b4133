// A gyro on the I2C bus that answers the register protocol with scripted samples and records
// every transaction, so that tests see exactly what the driver put on the wire.
#pragma once

#include "devices/i2c_target.h"

#include <array>
#include <cstdint>
#include <vector>

namespace support {

using Sample = std::array<uint8_t, 6>; // x high, x low, y high, y low, z high, z low

// One transaction as the device saw it: register written first, then the data written or read.
struct Transaction {
    bool read = false; // a repeated start turned it into a read
    uint8_t reg = 0;
    std::vector<uint8_t> data;
    devices::Nanoseconds start = 0;
    devices::Nanoseconds stop = 0;

    bool operator==(const Transaction& other) const {
        return read == other.read && reg == other.reg && data == other.data;
    }
};

class FakeGyro final : public devices::I2cTarget {
  public:
    explicit FakeGyro(uint8_t identity = 0x68) : identity_(identity) {}

    // The samples the gyro output registers give, one per read transaction, the last repeated.
    void script(std::vector<Sample> samples) { samples_ = std::move(samples); }
    [[nodiscard]] const std::vector<Transaction>& transactions() const { return transactions_; }
    [[nodiscard]] std::vector<Transaction> writes() const;

    bool start(bool read, devices::Nanoseconds now) override;
    bool write(uint8_t byte, devices::Nanoseconds now) override;
    uint8_t read(devices::Nanoseconds now) override;
    void stop(devices::Nanoseconds now) override;

  private:
    uint8_t identity_;
    std::vector<Sample> samples_;
    std::vector<Transaction> transactions_;
    bool open_ = false;
    bool register_written_ = false;
    uint8_t pointer_ = 0;
    std::size_t sample_reads_ = 0;
};

} // namespace support
