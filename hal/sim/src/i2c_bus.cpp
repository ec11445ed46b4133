// The I2C1 bus: the devices on it and the transaction that drives them.
#include "sim/i2c_bus.h"
#include "i2c_wire.h"
#include "internal.h"
#include "sim/clock.h"

#include <map>

namespace sim {

namespace {

constexpr unsigned BITS_PER_BYTE = 8U; // data bits, then the acknowledge
constexpr uint8_t READ_BIT = 0x01U;

std::map<uint8_t, devices::I2cTarget*>
    devices_on_bus; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

devices::I2cTarget* device_at(uint8_t address) {
    const auto it = devices_on_bus.find(address);
    return it == devices_on_bus.end() ? nullptr : it->second;
}

} // namespace

void attach_i2c1_device(uint8_t address, devices::I2cTarget& device) {
    devices_on_bus[address] = &device;
}

void detach_i2c1_device(uint8_t address) {
    devices_on_bus.erase(address);
}

namespace detail {

I2cTransaction::I2cTransaction(Picoseconds scl_period, Picoseconds scl_low,
                               std::optional<unsigned> nack_at, bool on_bus)
    : scl_period_(scl_period), scl_low_(scl_low), nack_at_(nack_at), on_bus_(on_bus),
      anchor_(now()) {}

void I2cTransaction::emit(const trace::I2cEvent& event) const {
    if (on_bus_) {
        hold_i2c_event(event);
    }
}

void I2cTransaction::clock_bits(unsigned bits) {
    bits_ += bits;
    advance_to(after(anchor_, bits_ * scl_period_));
}

void I2cTransaction::start() {
    emit({.kind = trace::I2cEvent::Kind::Start, .time = now(), .scl_period = scl_period_});
    clock_bits(1U);
    address_next_ = true;
}

// A repeated start or a stop takes one SCL period after the last byte: SCL low, SDA set up, SCL
// high, and the SDA edge that makes the condition half a period in.
Nanoseconds I2cTransaction::condition_edge() const {
    return after(anchor_, bits_ * scl_period_ + scl_period_ / 2U);
}

void I2cTransaction::restart() {
    emit({.kind = trace::I2cEvent::Kind::Restart,
          .time = condition_edge(),
          .scl_period = scl_period_});
    clock_bits(1U);
    address_next_ = true;
}

void I2cTransaction::byte_done(uint8_t value, bool ack, Nanoseconds began) {
    emit({.kind = trace::I2cEvent::Kind::Byte,
          .time = began,
          .value = value,
          .ack = ack,
          .scl_period = scl_period_,
          .scl_low = scl_low_});
    clock_bits(1U);
    ++bytes_;
}

// The receiver answers in the acknowledge bit, after the eight data bits.
bool I2cTransaction::send(uint8_t byte) {
    const Nanoseconds began = now();
    clock_bits(BITS_PER_BYTE);
    bool ack = false;
    if (address_next_) {
        address_next_ = false;
        device_ = on_bus_ ? device_at(static_cast<uint8_t>(byte >> 1U)) : nullptr;
        ack = device_ != nullptr && device_->start((byte & READ_BIT) != 0U, now());
    } else {
        ack = device_ != nullptr && device_->write(byte, now());
    }
    ack = ack && !fails_here();
    byte_done(byte, ack, began);
    return ack;
}

// The device puts the byte on SDA from the first SCL low on.
std::optional<uint8_t> I2cTransaction::receive(bool last) {
    const Nanoseconds began = now();
    const uint8_t value = device_ != nullptr ? device_->read(began) : 0xFFU;
    const bool failed = fails_here();
    clock_bits(BITS_PER_BYTE);
    byte_done(value, !last && !failed, began);
    return failed ? std::nullopt : std::optional<uint8_t>(value);
}

void I2cTransaction::stop() {
    emit(
        {.kind = trace::I2cEvent::Kind::Stop, .time = condition_edge(), .scl_period = scl_period_});
    clock_bits(1U);
    if (device_ != nullptr) {
        device_->stop(now());
    }
    device_ = nullptr;
    hand_over_i2c_events(); // the transaction's events, together
}

void reset_i2c_bus() {
    devices_on_bus.clear();
}

} // namespace detail
} // namespace sim
