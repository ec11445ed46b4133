#include "tools/sensor_report.h"

#include "devices/mpu6050.h"
#include "devices/mpu6050_registers.h"

#include <fmt/format.h>

#include <vector>

namespace tools {
namespace {

// The MPU-6050 registers the firmware uses, and what it expects of them.
using devices::mpu6050_reg::GYRO_XOUT_H;
using devices::mpu6050_reg::PWR_MGMT_1;
using devices::mpu6050_reg::WHO_AM_I;
constexpr uint8_t EXPECTED_IDENTITY = devices::Mpu6050::DEFAULT_IDENTITY;
constexpr std::size_t SAMPLE_BYTES = 6;

} // namespace

void SensorReport::pa8(trace::Nanoseconds /*time*/, bool level) {
    if (!level) {
        looping_ = true;
        sample_read_ = false;
    }
}

void SensorReport::tx(trace::Nanoseconds /*time*/, uint8_t /*byte*/,
                      trace::Picoseconds /*bit_period*/) {
    if (looping_ && !sample_read_) {
        ++failed_reads_;
    }
    sample_read_ = false;
}

void SensorReport::condition(const trace::I2cEvent& event) {
    using Kind = trace::I2cEvent::Kind;
    switch (event.kind) {
    case Kind::Start:
        end_transaction();
        in_transaction_ = true;
        addressed_ = true;
        break;
    case Kind::Restart:
        transaction_.restart_at = transaction_.bytes;
        break;
    case Kind::Byte:
        break;
    case Kind::Stop:
        end_transaction();
        break;
    }
}

void SensorReport::end_transaction() {
    if (in_transaction_) {
        take(transaction_);
    }
    transaction_ = Transaction{};
    in_transaction_ = false;
}

// A register write (address, register, data) or, after a repeated start, a register read
// (address, register, restart, address, data).
void SensorReport::take(const Transaction& t) {
    const std::size_t restart_at = t.restart_at.value_or(t.bytes);
    const bool read = restart_at < t.bytes;
    const bool address_refused = (t.bytes > 0 && !t.head[0].ack) || (read && !t.reread.ack);
    if (address_refused) {
        ++nacks_;
        return;
    }
    if (t.bytes < 2 || !t.head[1].ack) {
        return;
    }
    const uint8_t reg = t.head[1].value;
    if (read) {
        const std::size_t data = t.bytes - restart_at - 1;
        if (reg == WHO_AM_I && data >= 1) {
            identity_ = t.reread_data.value;
        }
        if (reg == GYRO_XOUT_H && data == SAMPLE_BYTES) {
            sample_read_ = true;
        }
        return;
    }
    if (reg == PWR_MGMT_1 && t.bytes >= 3 && t.head[2].ack) {
        configured_ = true;
    }
}

std::string SensorReport::describe() const {
    std::vector<std::string> parts;
    if (identity_ == EXPECTED_IDENTITY) {
        parts.emplace_back(configured_ ? "identified and configured"
                                       : "identified, but its configuration was refused");
    } else if (identity_) {
        parts.push_back(fmt::format(
            "answered with a foreign identity (0x{:02X}), left unconfigured", *identity_));
    } else if (nacks_ > 0) {
        parts.push_back(fmt::format("never answered ({} NACKs)", nacks_));
    }
    if (failed_reads_ > 0 && (identity_ || nacks_ == 0)) {
        parts.push_back(fmt::format("sample reads failed ({}){}", failed_reads_,
                                    addressed_ ? "" : ": nothing on the bus"));
    }
    if (parts.empty()) {
        return addressed_ ? "no identity read" : "not addressed";
    }
    return fmt::format("{}", fmt::join(parts, "; "));
}

} // namespace tools
