// The I2C calls: the same argument checks and handle states on every backend; the backend
// drives the peripheral.
#include "hal_backend.h"

// The filters change with the handle held, as a transfer holds it.
static HAL_StatusTypeDef filter_call(I2C_HandleTypeDef* hi2c, I2cFilter filter, uint32_t value) {
    if (hi2c == nullptr) {
        return HAL_ERROR;
    }
    if (hi2c->State != HAL_I2C_STATE_READY || hi2c->Lock == HAL_LOCKED) {
        return HAL_BUSY;
    }
    hi2c->Lock = HAL_LOCKED;
    hi2c->State = HAL_I2C_STATE_BUSY;
    const HAL_StatusTypeDef status = hal_i2c_filter_set(*hi2c, filter, value);
    hi2c->State = HAL_I2C_STATE_READY;
    hi2c->Lock = HAL_UNLOCKED;
    return status;
}

static uint32_t address_bytes(uint16_t MemAddSize) {
    switch (MemAddSize) {
    case I2C_MEMADD_SIZE_8BIT:
        return 1U;
    case I2C_MEMADD_SIZE_16BIT:
        return 2U;
    default:
        return 0U;
    }
}

// The state is looked at first, then the arguments, then the lock, so that a call on a ready
// handle always learns of a bad argument. One copy serves every call site: inlined, the checks
// would be repeated at each of them in the image.
[[gnu::noinline]] static HAL_StatusTypeDef mem_call(I2C_HandleTypeDef* hi2c, uint16_t dev,
                                                    uint16_t mem, uint16_t mem_size, uint8_t* data,
                                                    uint16_t size, uint32_t timeout, bool read) {
    if (hi2c == nullptr) {
        return HAL_ERROR;
    }
    if (hi2c->State != HAL_I2C_STATE_READY) {
        return HAL_BUSY;
    }
    const uint32_t mem_bytes = address_bytes(mem_size);
    if (data == nullptr || size == 0U || mem_bytes == 0U) {
        hi2c->ErrorCode = HAL_I2C_ERROR_INVALID_PARAM;
        return HAL_ERROR;
    }
    if (hi2c->Lock == HAL_LOCKED) {
        return HAL_BUSY;
    }
    hi2c->Lock = HAL_LOCKED;
    hi2c->State = read ? HAL_I2C_STATE_BUSY_RX : HAL_I2C_STATE_BUSY_TX;
    hi2c->ErrorCode = HAL_I2C_ERROR_NONE;
    const uint32_t error =
        hal_i2c_mem_transfer(hi2c->Instance, dev, mem, mem_bytes, data, size, timeout, read);
    hi2c->ErrorCode = error;
    hi2c->State = HAL_I2C_STATE_READY;
    hi2c->Lock = HAL_UNLOCKED;
    return error == HAL_I2C_ERROR_NONE ? HAL_OK : HAL_ERROR;
}

extern "C" {

HAL_StatusTypeDef HAL_I2C_Init(I2C_HandleTypeDef* hi2c) {
    if (hi2c == nullptr || hi2c->Instance != I2C1) {
        return HAL_ERROR;
    }
    if (hi2c->State == HAL_I2C_STATE_RESET) {
        hi2c->Lock = HAL_UNLOCKED;
        HAL_I2C_MspInit(hi2c);
    }
    hi2c->State = HAL_I2C_STATE_BUSY;
    hal_i2c_configure(*hi2c);
    hi2c->ErrorCode = HAL_I2C_ERROR_NONE;
    hi2c->State = HAL_I2C_STATE_READY;
    return HAL_OK;
}

HAL_StatusTypeDef HAL_I2CEx_ConfigAnalogFilter(I2C_HandleTypeDef* hi2c, uint32_t AnalogFilter) {
    return filter_call(hi2c, I2cFilter::Analog, AnalogFilter);
}

HAL_StatusTypeDef HAL_I2CEx_ConfigDigitalFilter(I2C_HandleTypeDef* hi2c, uint32_t DigitalFilter) {
    return filter_call(hi2c, I2cFilter::Digital, DigitalFilter);
}

HAL_StatusTypeDef HAL_I2C_Mem_Read(I2C_HandleTypeDef* hi2c, uint16_t DevAddress,
                                   uint16_t MemAddress, uint16_t MemAddSize, uint8_t* pData,
                                   uint16_t Size, uint32_t Timeout) {
    return mem_call(hi2c, DevAddress, MemAddress, MemAddSize, pData, Size, Timeout, true);
}

HAL_StatusTypeDef HAL_I2C_Mem_Write(I2C_HandleTypeDef* hi2c, uint16_t DevAddress,
                                    uint16_t MemAddress, uint16_t MemAddSize, uint8_t* pData,
                                    uint16_t Size, uint32_t Timeout) {
    return mem_call(hi2c, DevAddress, MemAddress, MemAddSize, pData, Size, Timeout, false);
}

} // extern "C"
