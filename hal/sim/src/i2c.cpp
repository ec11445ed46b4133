// I2C1 for the shared I2C calls: set-up, filters and the register reads and writes of the
// memory protocol, carried out on the simulated bus.
#include "bus_speeds.h"
#include "clock_gates.h"
#include "hal_backend.h"
#include "hal_clock_math.h"
#include "i2c_addressing.h"
#include "i2c_wire.h"
#include "internal.h"
#include "sim/clock.h"
#include "sim/faults.h"
#include "sim/i2c_bus.h"
#include "stm32l4xx_hal.h"

namespace sim {

namespace {

constexpr uint32_t TIMINGR_RESERVED = 0x0F000000U;
constexpr uint8_t READ_BIT = 0x01U;
constexpr uint32_t DNF_MASK = 0xFU;

I2cPeripheral peripheral; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

struct Request {
    uint16_t dev_address;
    uint16_t mem_address;
    uint32_t mem_bytes;
    uint8_t* data;
    uint16_t size;
};

std::optional<unsigned> take_nack_fault() {
    std::optional<I2cNack>& nack = faults().i2c_nack;
    if (!nack) {
        return std::nullopt;
    }
    const unsigned byte = nack->byte;
    if (!nack->every_transfer) {
        nack.reset();
    }
    return byte;
}

// The time-out of one call, counted in ticks from its entry.
struct Deadline {
    uint32_t tickstart;
    uint32_t timeout;
    [[nodiscard]] bool passed() const { return detail::ms_passed(tickstart, timeout); }
};

// Sends one byte, unless the time is out; the error code it meets.
uint32_t send_byte(detail::I2cTransaction& wire, const Deadline& deadline, uint8_t byte) {
    if (deadline.passed()) {
        return HAL_I2C_ERROR_TIMEOUT;
    }
    return wire.send(byte) ? HAL_I2C_ERROR_NONE : HAL_I2C_ERROR_AF;
}

uint8_t low_byte(uint16_t value) {
    return static_cast<uint8_t>(value & 0xFFU);
}

// The device's address byte: in 10-bit mode the header, which no 7-bit device answers.
uint8_t address_byte(const Request& r, bool read) {
    if (peripheral.ten_bit) {
        return chip::ten_bit_header(r.dev_address, read);
    }
    const uint32_t address = low_byte(r.dev_address) & ~uint32_t{READ_BIT};
    return static_cast<uint8_t>(address | (read ? uint32_t{READ_BIT} : 0U));
}

// The device's write address, then the register address, the most significant byte first.
uint32_t address_phase(detail::I2cTransaction& wire, const Deadline& deadline, const Request& r) {
    wire.start();
    uint32_t error = send_byte(wire, deadline, address_byte(r, false));
    for (uint32_t i = r.mem_bytes; i > 0U && error == HAL_I2C_ERROR_NONE; --i) {
        error = send_byte(wire, deadline, low_byte(r.mem_address >> (8U * (i - 1U))));
    }
    return error;
}

uint32_t read_sequence(detail::I2cTransaction& wire, const Deadline& deadline, const Request& r) {
    uint32_t error = address_phase(wire, deadline, r);
    if (error != HAL_I2C_ERROR_NONE) {
        return error;
    }
    wire.restart();
    error = send_byte(wire, deadline, address_byte(r, true));
    for (uint16_t i = 0; i < r.size && error == HAL_I2C_ERROR_NONE; ++i) {
        if (deadline.passed()) {
            return HAL_I2C_ERROR_TIMEOUT;
        }
        const std::optional<uint8_t> byte = wire.receive(i + 1U == r.size);
        if (!byte) {
            return HAL_I2C_ERROR_AF;
        }
        r.data[i] = *byte; // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    }
    return error;
}

uint32_t write_sequence(detail::I2cTransaction& wire, const Deadline& deadline, const Request& r) {
    uint32_t error = address_phase(wire, deadline, r);
    for (uint16_t i = 0; i < r.size && error == HAL_I2C_ERROR_NONE; ++i) {
        error = send_byte(wire, deadline,
                          r.data[i]); // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    }
    return error;
}

// An I2C1 whose bus clock is off neither answers nor drives: warned of, once.
bool clocked() {
    if ((clock_tree().apb1enr1 & RCC_APB1ENR1_I2C1EN) != 0U) {
        return true;
    }
    detail::warn(chip::unclocked(chip::I2C1_BLOCK.name));
    return false;
}

// Both lines are checked, so that each wrong pin is named.
bool i2c1_reaches_bus() {
    const bool scl = detail::reaches_pin(chip::I2C1_SCL);
    const bool sda = detail::reaches_pin(chip::I2C1_SDA);
    return scl && sda;
}

} // namespace

const I2cPeripheral& i2c1() {
    return peripheral;
}

void detail::reset_i2c() {
    peripheral = I2cPeripheral{};
}

} // namespace sim

void hal_i2c_configure(const I2C_HandleTypeDef& hi2c) {
    if (!sim::clocked()) {
        return;
    }
    sim::peripheral.timingr = hi2c.Init.Timing & ~sim::TIMINGR_RESERVED;
    sim::peripheral.ten_bit = hi2c.Init.AddressingMode != I2C_ADDRESSINGMODE_7BIT;
    sim::peripheral.enabled = true;
}

HAL_StatusTypeDef hal_i2c_filter_set(const I2C_HandleTypeDef& /*hi2c*/, I2cFilter filter,
                                     uint32_t value) {
    if (sim::faults().i2c_filter_busy) {
        return HAL_BUSY;
    }
    if (!sim::clocked()) {
        return HAL_OK;
    }
    if (filter == I2cFilter::Analog) {
        sim::peripheral.analog_filter = value == I2C_ANALOGFILTER_ENABLE;
    } else {
        sim::peripheral.digital_filter = value & sim::DNF_MASK;
    }
    return HAL_OK;
}

// Carried out on the wire and ended by a stop; a bus held by another master fails after the
// busy time-out without a condition on the wire. A read stores through `data`.
uint32_t hal_i2c_mem_transfer(I2C_TypeDef* /*i2c*/, uint16_t dev_address, uint16_t mem_address,
                              uint32_t mem_bytes,
                              uint8_t* data, // NOLINT(readability-non-const-parameter)
                              uint16_t size, uint32_t timeout, bool read) {
    const sim::Deadline deadline{HAL_GetTick(), timeout};
    if (sim::faults().i2c_bus_busy) {
        sim::detail::wait_ms_passed(deadline.tickstart, I2C_TIMEOUT_BUSY,
                                    read ? "HAL_I2C_Mem_Read" : "HAL_I2C_Mem_Write");
        return HAL_I2C_ERROR_TIMEOUT;
    }
    if (!sim::clocked()) { // no flag ever comes up: the first wait runs out
        sim::detail::wait_ms_passed(deadline.tickstart, timeout,
                                    read ? "HAL_I2C_Mem_Read" : "HAL_I2C_Mem_Write");
        return HAL_I2C_ERROR_TIMEOUT;
    }
    const uint32_t timingr = sim::peripheral.timingr;
    const uint32_t kernel_hz = sim::i2c1_kernel_hz();
    const sim::Picoseconds period = hal_math::i2c_scl_period_ps(timingr, kernel_hz);
    const sim::Picoseconds low = hal_math::i2c_scl_low_ps(timingr, kernel_hz);
    const bool on_bus = sim::i2c1_reaches_bus();
    if (on_bus) { // what the sensor takes, once a transfer reaches it
        for (std::string& problem : chip::i2c_speed_problems(period, low)) {
            sim::detail::warn(std::move(problem));
        }
        if (sim::peripheral.ten_bit) {
            sim::detail::warn(chip::ten_bit_addressing());
        }
    }
    sim::detail::I2cTransaction wire(period, low, sim::take_nack_fault(), on_bus);
    const sim::Request request{dev_address, mem_address, mem_bytes, data, size};
    const uint32_t error = read ? sim::read_sequence(wire, deadline, request)
                                : sim::write_sequence(wire, deadline, request);
    wire.stop();
    return error;
}
