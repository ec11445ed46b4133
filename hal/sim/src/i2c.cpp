// The I2C HAL calls on I2C1: set-up, filters and the register reads and writes of the memory
// protocol, carried out on the simulated bus.
#include "hal_clock_math.h"
#include "i2c_wire.h"
#include "internal.h"
#include "sim/faults.h"
#include "sim/i2c_bus.h"
#include "stm32l4xx_hal.h"

namespace sim {

namespace {

constexpr uint32_t TIMINGR_RESERVED = 0x0F000000U;
constexpr uint8_t READ_BIT = 0x01U;
constexpr uint32_t DNF_MASK = 0xFU;

I2cPeripheral peripheral; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// Holds the handle locked and busy for one operation, and leaves it ready and unlocked however
// the operation ends.
class Operation {
  public:
    Operation(I2C_HandleTypeDef& handle, HAL_I2C_StateTypeDef busy) : handle_(handle) {
        handle_.Lock = HAL_LOCKED;
        handle_.State = busy;
        handle_.ErrorCode = HAL_I2C_ERROR_NONE;
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    Operation(Operation&&) = delete;
    Operation& operator=(Operation&&) = delete;
    ~Operation() {
        handle_.State = HAL_I2C_STATE_READY;
        handle_.Lock = HAL_UNLOCKED;
    }

    HAL_StatusTypeDef fail(uint32_t error) {
        handle_.ErrorCode = handle_.ErrorCode | error;
        return HAL_ERROR;
    }

  private:
    I2C_HandleTypeDef& handle_;
};

struct Request {
    uint16_t dev_address;
    uint16_t mem_address;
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

// A register protocol on the wire, reporting an error code (none on success).
using Sequence = uint32_t (*)(detail::I2cTransaction&, const Deadline&, const Request&);

// Sends each byte, stopping at the first that is not acknowledged or finds the time out.
uint32_t send_all(detail::I2cTransaction& wire, const Deadline& deadline,
                  std::initializer_list<uint8_t> bytes) {
    for (const uint8_t byte : bytes) {
        if (deadline.passed()) {
            return HAL_I2C_ERROR_TIMEOUT;
        }
        if (!wire.send(byte)) {
            return HAL_I2C_ERROR_AF;
        }
    }
    return HAL_I2C_ERROR_NONE;
}

uint8_t low_byte(uint16_t value) {
    return static_cast<uint8_t>(value & 0xFFU);
}

uint8_t write_address(const Request& r) {
    return static_cast<uint8_t>(low_byte(r.dev_address) & ~READ_BIT);
}

uint32_t read_sequence(detail::I2cTransaction& wire, const Deadline& deadline, const Request& r) {
    wire.start();
    uint32_t error = send_all(wire, deadline, {write_address(r), low_byte(r.mem_address)});
    if (error != HAL_I2C_ERROR_NONE) {
        return error;
    }
    wire.restart();
    error = send_all(wire, deadline, {low_byte(r.dev_address | READ_BIT)});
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
    wire.start();
    uint32_t error = send_all(wire, deadline, {write_address(r), low_byte(r.mem_address)});
    for (uint16_t i = 0; i < r.size && error == HAL_I2C_ERROR_NONE; ++i) {
        error = send_all(wire, deadline,
                         {r.data[i]}); // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    }
    return error;
}

// The checks both memory calls make before they touch the bus; none when the call may go on.
std::optional<HAL_StatusTypeDef> refuse(I2C_HandleTypeDef* hi2c, uint16_t MemAddSize,
                                        const uint8_t* pData, uint16_t Size) {
    if (hi2c == nullptr) {
        return HAL_ERROR;
    }
    if (hi2c->State != HAL_I2C_STATE_READY) {
        return HAL_BUSY;
    }
    if (pData == nullptr || Size == 0U || MemAddSize != I2C_MEMADD_SIZE_8BIT) {
        hi2c->ErrorCode = HAL_I2C_ERROR_INVALID_PARAM;
        return HAL_ERROR;
    }
    if (hi2c->Lock == HAL_LOCKED) {
        return HAL_BUSY;
    }
    return std::nullopt;
}

// One memory call: refused, or carried out on the wire and ended by a stop, with the handle
// ready again afterwards.
HAL_StatusTypeDef memory_call(const char* function, I2C_HandleTypeDef* hi2c,
                              HAL_I2C_StateTypeDef busy, uint16_t mem_add_size,
                              const Request& request, uint32_t timeout, Sequence sequence) {
    if (const auto refused = refuse(hi2c, mem_add_size, request.data, request.size)) {
        return *refused;
    }
    const Deadline deadline{HAL_GetTick(), timeout};
    Operation op(*hi2c, busy);
    if (faults().i2c_bus_busy) {
        detail::wait_ms_passed(deadline.tickstart, I2C_TIMEOUT_BUSY, function);
        return op.fail(HAL_I2C_ERROR_TIMEOUT);
    }
    const Picoseconds scl = hal_math::i2c_scl_period_ps(peripheral.timingr, i2c1_kernel_hz());
    detail::I2cTransaction wire(scl, take_nack_fault());
    const uint32_t error = sequence(wire, deadline, request);
    wire.stop();
    return error == HAL_I2C_ERROR_NONE ? HAL_OK : op.fail(error);
}

// A filter change needs the peripheral idle: the handle ready and unlocked.
bool filter_refused(const I2C_HandleTypeDef* hi2c) {
    return hi2c == nullptr || faults().i2c_filter_busy || hi2c->State != HAL_I2C_STATE_READY ||
           hi2c->Lock == HAL_LOCKED;
}

} // namespace

const I2cPeripheral& i2c1() {
    return peripheral;
}

void detail::reset_i2c() {
    peripheral = I2cPeripheral{};
}

} // namespace sim

extern "C" {

// Only I2C1 is modelled.
HAL_StatusTypeDef HAL_I2C_Init(I2C_HandleTypeDef* hi2c) {
    if (hi2c == nullptr || hi2c->Instance != I2C1) {
        return HAL_ERROR;
    }
    if (hi2c->State == HAL_I2C_STATE_RESET) {
        hi2c->Lock = HAL_UNLOCKED;
        HAL_I2C_MspInit(hi2c);
    }
    hi2c->State = HAL_I2C_STATE_BUSY;
    sim::peripheral.timingr = hi2c->Init.Timing & ~sim::TIMINGR_RESERVED;
    sim::peripheral.enabled = true;
    hi2c->ErrorCode = HAL_I2C_ERROR_NONE;
    hi2c->State = HAL_I2C_STATE_READY;
    return HAL_OK;
}

HAL_StatusTypeDef HAL_I2CEx_ConfigAnalogFilter(I2C_HandleTypeDef* hi2c, uint32_t AnalogFilter) {
    if (sim::filter_refused(hi2c)) {
        return HAL_BUSY;
    }
    sim::peripheral.analog_filter = AnalogFilter == I2C_ANALOGFILTER_ENABLE;
    return HAL_OK;
}

HAL_StatusTypeDef HAL_I2CEx_ConfigDigitalFilter(I2C_HandleTypeDef* hi2c, uint32_t DigitalFilter) {
    if (sim::filter_refused(hi2c)) {
        return HAL_BUSY;
    }
    sim::peripheral.digital_filter = DigitalFilter & sim::DNF_MASK;
    return HAL_OK;
}

HAL_StatusTypeDef HAL_I2C_Mem_Read(I2C_HandleTypeDef* hi2c, uint16_t DevAddress,
                                   uint16_t MemAddress, uint16_t MemAddSize, uint8_t* pData,
                                   uint16_t Size, uint32_t Timeout) {
    return sim::memory_call(__func__, hi2c, HAL_I2C_STATE_BUSY_RX, MemAddSize,
                            {DevAddress, MemAddress, pData, Size}, Timeout, sim::read_sequence);
}

HAL_StatusTypeDef HAL_I2C_Mem_Write(I2C_HandleTypeDef* hi2c, uint16_t DevAddress,
                                    uint16_t MemAddress, uint16_t MemAddSize, uint8_t* pData,
                                    uint16_t Size, uint32_t Timeout) {
    return sim::memory_call(__func__, hi2c, HAL_I2C_STATE_BUSY_TX, MemAddSize,
                            {DevAddress, MemAddress, pData, Size}, Timeout, sim::write_sequence);
}

} // extern "C"
