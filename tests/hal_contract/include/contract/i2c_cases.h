// The I2C contract: one row per case, run on both backends. Each row starts from a handle that
// HAL_I2C_Init has made ready, sets the handle up as the row says, makes one call and records
// what the caller can see afterwards.
#pragma once

#include "bench.h"
#include "hal_i2c.h"

#include <cstdint>

namespace contract {

enum class I2cCall : uint32_t { Read, Write, Init, AnalogFilter, DigitalFilter };

struct I2cCase {
    const char* name;
    I2cCall call = I2cCall::Read;
    // The handle as the call finds it.
    bool null_handle = false;
    HAL_I2C_StateTypeDef state = HAL_I2C_STATE_READY;
    HAL_LockTypeDef lock = HAL_UNLOCKED;
    uintptr_t instance = I2C1_BASE;
    // The call's arguments (transfers).
    uint8_t device = SENSOR;
    uint16_t mem_address = SENSOR_REG;
    uint16_t mem_size = I2C_MEMADD_SIZE_8BIT;
    bool null_buffer = false;
    uint16_t size = 6;
    uint32_t timeout = 1000;
    Board board = Board::Plain;
    // What the call must leave.
    HAL_StatusTypeDef status = HAL_OK;
    HAL_I2C_StateTypeDef state_after = HAL_I2C_STATE_READY;
    HAL_LockTypeDef lock_after = HAL_UNLOCKED;
    uint32_t error = HAL_I2C_ERROR_NONE;
    // The first `stored` bytes of the buffer are first + i, the rest still FILL. A write is
    // read back from the device into the buffer when it succeeds.
    uint16_t stored = 0;
    uint8_t first = 0;
    // After a failed transfer, a read of the sensor with the same handle succeeds.
    bool recovers = false;
};

// clang-format off
inline constexpr I2cCase I2C_CASES[] = {
    // Transfers that reach the devices.
    {.name = "read_six", .stored = 6, .first = SENSOR_FIRST},
    {.name = "read_16bit_address", .device = EEPROM, .mem_address = EEPROM_REG,
     .mem_size = I2C_MEMADD_SIZE_16BIT, .size = 4, .stored = 4, .first = EEPROM_FIRST},
    {.name = "write_one", .call = I2cCall::Write, .mem_address = 0x19, .size = 1, .stored = 1,
     .first = WRITTEN_FIRST},
    {.name = "write_16bit_address", .call = I2cCall::Write, .device = EEPROM,
     .mem_address = 0x0200, .mem_size = I2C_MEMADD_SIZE_16BIT, .size = 3, .stored = 3,
     .first = WRITTEN_FIRST},
    // Missing acknowledges: the handle ready again, nothing stored, the next transfer good.
    {.name = "read_absent", .device = ABSENT, .status = HAL_ERROR, .error = HAL_I2C_ERROR_AF,
     .recovers = true},
    {.name = "write_absent", .call = I2cCall::Write, .device = ABSENT, .size = 1,
     .status = HAL_ERROR, .error = HAL_I2C_ERROR_AF, .recovers = true},
    {.name = "read_register_refused", .device = NO_REGISTER, .status = HAL_ERROR,
     .error = HAL_I2C_ERROR_AF, .recovers = true},
    {.name = "read_address_refused", .device = NO_READ, .status = HAL_ERROR,
     .error = HAL_I2C_ERROR_AF, .recovers = true},
    {.name = "write_data_refused", .call = I2cCall::Write, .device = NO_DATA, .size = 2,
     .status = HAL_ERROR, .error = HAL_I2C_ERROR_AF, .recovers = true},
    // Time: the call's own time-out, and a bus that never becomes free (never HAL_TIMEOUT).
    {.name = "write_times_out", .call = I2cCall::Write, .mem_address = 0x50,
     .size = BUFFER_SIZE, .timeout = 1, .status = HAL_ERROR, .error = HAL_I2C_ERROR_TIMEOUT,
     .recovers = true},
    {.name = "read_bus_stuck", .board = Board::BusStuck, .status = HAL_ERROR,
     .error = HAL_I2C_ERROR_TIMEOUT},
    // Refused before the bus: the state first, then the arguments, then the lock.
    {.name = "read_busy", .state = HAL_I2C_STATE_BUSY_RX, .device = SENTINEL,
     .status = HAL_BUSY, .state_after = HAL_I2C_STATE_BUSY_RX},
    {.name = "read_reset", .state = HAL_I2C_STATE_RESET, .device = SENTINEL, .status = HAL_BUSY,
     .state_after = HAL_I2C_STATE_RESET},
    {.name = "read_busy_null_buffer", .state = HAL_I2C_STATE_BUSY, .device = SENTINEL,
     .null_buffer = true, .status = HAL_BUSY, .state_after = HAL_I2C_STATE_BUSY},
    {.name = "read_locked", .lock = HAL_LOCKED, .device = SENTINEL, .status = HAL_BUSY,
     .lock_after = HAL_LOCKED},
    {.name = "read_null_buffer", .device = SENTINEL, .null_buffer = true, .status = HAL_ERROR,
     .error = HAL_I2C_ERROR_INVALID_PARAM},
    {.name = "read_zero_size", .device = SENTINEL, .size = 0, .status = HAL_ERROR,
     .error = HAL_I2C_ERROR_INVALID_PARAM},
    {.name = "read_bad_address_size", .device = SENTINEL, .mem_size = 3, .status = HAL_ERROR,
     .error = HAL_I2C_ERROR_INVALID_PARAM},
    {.name = "read_locked_null_buffer", .lock = HAL_LOCKED, .device = SENTINEL,
     .null_buffer = true, .status = HAL_ERROR, .lock_after = HAL_LOCKED,
     .error = HAL_I2C_ERROR_INVALID_PARAM},
    {.name = "read_null_handle", .null_handle = true, .device = SENTINEL, .status = HAL_ERROR},
    {.name = "write_busy", .call = I2cCall::Write, .state = HAL_I2C_STATE_BUSY_TX,
     .device = SENTINEL, .status = HAL_BUSY, .state_after = HAL_I2C_STATE_BUSY_TX},
    {.name = "write_locked", .call = I2cCall::Write, .lock = HAL_LOCKED, .device = SENTINEL,
     .status = HAL_BUSY, .lock_after = HAL_LOCKED},
    {.name = "write_null_buffer", .call = I2cCall::Write, .device = SENTINEL,
     .null_buffer = true, .status = HAL_ERROR, .error = HAL_I2C_ERROR_INVALID_PARAM},
    {.name = "write_zero_size", .call = I2cCall::Write, .device = SENTINEL, .size = 0,
     .status = HAL_ERROR, .error = HAL_I2C_ERROR_INVALID_PARAM},
    {.name = "write_null_handle", .call = I2cCall::Write, .null_handle = true,
     .device = SENTINEL, .status = HAL_ERROR},
    // Set-up and filters.
    {.name = "init_from_reset", .call = I2cCall::Init, .state = HAL_I2C_STATE_RESET},
    {.name = "init_again", .call = I2cCall::Init},
    {.name = "init_other_instance", .call = I2cCall::Init, .state = HAL_I2C_STATE_RESET,
     .instance = 0x40005800U, .status = HAL_ERROR, .state_after = HAL_I2C_STATE_RESET},
    {.name = "init_null_handle", .call = I2cCall::Init, .null_handle = true,
     .status = HAL_ERROR},
    {.name = "analog_filter", .call = I2cCall::AnalogFilter},
    {.name = "digital_filter", .call = I2cCall::DigitalFilter},
    {.name = "analog_filter_busy", .call = I2cCall::AnalogFilter, .state = HAL_I2C_STATE_BUSY,
     .status = HAL_BUSY, .state_after = HAL_I2C_STATE_BUSY},
    {.name = "digital_filter_locked", .call = I2cCall::DigitalFilter, .lock = HAL_LOCKED,
     .status = HAL_BUSY, .lock_after = HAL_LOCKED},
    {.name = "analog_filter_null_handle", .call = I2cCall::AnalogFilter, .null_handle = true,
     .status = HAL_ERROR},
};
// clang-format on

inline constexpr uint32_t I2C_CASE_COUNT = sizeof(I2C_CASES) / sizeof(I2C_CASES[0]);

} // namespace contract
