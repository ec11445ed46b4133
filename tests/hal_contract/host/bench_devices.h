// The devices of the contract bench (see contract/bench.h), as models on the host: register
// files with a pointer of one or two bytes that auto-increments, some of which refuse a part
// of the protocol, and a sentinel that counts who addressed it.
#pragma once

#include "contract/bench.h"
#include "devices/i2c_target.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace contract_test {

class RegisterFile final : public devices::I2cTarget {
  public:
    struct Refusals {
        bool register_address = false;
        bool read = false;
        bool data = false;
    };

    RegisterFile(unsigned pointer_bytes, Refusals refusals)
        : pointer_bytes_(pointer_bytes), refusals_(refusals) {}

    bool start(bool read, devices::Nanoseconds now) override;
    bool write(uint8_t byte, devices::Nanoseconds now) override;
    uint8_t read(devices::Nanoseconds now) override;
    void stop(devices::Nanoseconds /*now*/) override {}

    void fill(uint16_t from, uint8_t first, unsigned count);
    [[nodiscard]] unsigned starts() const { return starts_; }

  private:
    std::array<uint8_t, 0x10000> regs_{};
    unsigned pointer_bytes_;
    Refusals refusals_;
    uint16_t pointer_ = 0;
    unsigned pointer_left_ = 0; // pointer bytes still to come in this write
    unsigned starts_ = 0;
};

// Every device of the bench, filled as the bench says, attached by `attach`.
struct Bench {
    RegisterFile sensor{1, {}};
    RegisterFile eeprom{2, {}};
    RegisterFile no_register{1, {.register_address = true}};
    RegisterFile no_read{1, {.read = true}};
    RegisterFile no_data{1, {.data = true}};
    RegisterFile sentinel{1, {}};

    explicit Bench(const std::function<void(uint8_t, devices::I2cTarget&)>& attach);
};

} // namespace contract_test
