// One I2C row: a ready handle, set up as the row says, one call, and what it left.
#include "contract/run.h"
#include "stm32l4xx_hal.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace contract {

namespace {

constexpr uint32_t BOARD_TIMING = 0x10909CECU; // 100 kHz at 80 MHz
constexpr uint32_t RECOVERY_SIZE = 6;
// Filter settings other than the reset ones, so that the peripheral sees a change.
constexpr uint32_t DIGITAL_FILTER = 3;

I2C_HandleTypeDef ready_handle() {
    I2C_HandleTypeDef handle{};
    handle.Instance = I2C1;
    handle.Init.Timing = BOARD_TIMING;
    handle.Init.AddressingMode = I2C_ADDRESSINGMODE_7BIT;
    (void)HAL_I2C_Init(&handle);
    return handle;
}

uint16_t wire_address(uint8_t device) {
    return static_cast<uint16_t>(device << 1U);
}

HAL_StatusTypeDef call(const I2cCase& row, I2C_HandleTypeDef* handle, uint8_t* buffer) {
    uint8_t* const data = row.null_buffer ? nullptr : buffer;
    const uint16_t dev = wire_address(row.device);
    switch (row.call) {
    case I2cCall::Read:
        return HAL_I2C_Mem_Read(handle, dev, row.mem_address, row.mem_size, data, row.size,
                                row.timeout);
    case I2cCall::Write:
        return HAL_I2C_Mem_Write(handle, dev, row.mem_address, row.mem_size, data, row.size,
                                 row.timeout);
    case I2cCall::Init:
        return HAL_I2C_Init(handle);
    case I2cCall::AnalogFilter:
        return HAL_I2CEx_ConfigAnalogFilter(handle, I2C_ANALOGFILTER_DISABLE);
    case I2cCall::DigitalFilter:
        return HAL_I2CEx_ConfigDigitalFilter(handle, DIGITAL_FILTER);
    }
    return HAL_ERROR;
}

// What a write left in the device, read back with a handle of its own.
void read_back(const I2cCase& row, std::array<uint8_t, BUFFER_SIZE>& buffer) {
    buffer.fill(FILL);
    I2C_HandleTypeDef handle = ready_handle();
    (void)HAL_I2C_Mem_Read(&handle, wire_address(row.device), row.mem_address, row.mem_size,
                           buffer.data(), row.size, row.timeout);
}

HAL_StatusTypeDef recovery_read(I2C_HandleTypeDef& handle) {
    std::array<uint8_t, RECOVERY_SIZE> bytes{};
    return HAL_I2C_Mem_Read(&handle, wire_address(SENSOR), SENSOR_REG, I2C_MEMADD_SIZE_8BIT,
                            bytes.data(), RECOVERY_SIZE, 1000U);
}

} // namespace

I2cOutcome run_i2c(const I2cCase& row) {
    I2C_HandleTypeDef handle = ready_handle();
    handle.State = row.state;
    handle.Lock = row.lock;
    handle.Instance = instance_at<I2C_TypeDef>(row.instance);
    std::array<uint8_t, BUFFER_SIZE> buffer{};
    if (row.call == I2cCall::Write) {
        for (uint32_t i = 0; i < BUFFER_SIZE; ++i) {
            buffer[i] = static_cast<uint8_t>(WRITTEN_FIRST + i);
        }
    } else {
        buffer.fill(FILL);
    }
    I2cOutcome outcome{};
    outcome.status = call(row, row.null_handle ? nullptr : &handle, buffer.data());
    outcome.state = handle.State;
    outcome.lock = handle.Lock;
    outcome.error = handle.ErrorCode;
    if (row.call == I2cCall::Write) {
        if (outcome.status == HAL_OK) {
            read_back(row, buffer);
        } else {
            buffer.fill(FILL);
        }
    }
    std::copy_n(buffer.begin(), KEPT_BYTES, std::begin(outcome.data));
    outcome.recovered = row.recovers ? recovery_read(handle) : HAL_OK;
    outcome.ran = RAN;
    return outcome;
}

} // namespace contract
