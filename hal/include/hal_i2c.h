// I2C master operations (7-bit addressing, register protocol of the memory calls). Every call
// returns HAL_ERROR for a null handle; the handle states below hold on every backend.
//
// HAL_I2C_Mem_Read / HAL_I2C_Mem_Write, checked in this order:
//   HAL_BUSY     the handle is not ready (its state and lock untouched);
//   HAL_ERROR    null buffer, zero length, or a MemAddSize other than I2C_MEMADD_SIZE_8BIT /
//                I2C_MEMADD_SIZE_16BIT: ErrorCode HAL_I2C_ERROR_INVALID_PARAM, nothing sent;
//   HAL_BUSY     the handle is locked;
//   HAL_OK       the address (one byte, or two with the most significant first) and every data
//                byte transferred, ended by a stop;
//   HAL_ERROR    missing acknowledge (HAL_I2C_ERROR_AF), bus error (BERR), lost arbitration
//                (ARLO), overrun (OVR), bus still busy 25 ms (I2C_TIMEOUT_BUSY) after entry or
//                more than Timeout ms passed (TIMEOUT). Never HAL_TIMEOUT. A read stores only
//                the bytes received before the failure.
// After a transfer, good or failed, the handle is ready and unlocked again, and ErrorCode
// holds the errors met (HAL_I2C_ERROR_NONE on HAL_OK).
#pragma once

#include "hal_def.h"
#include "hal_device.h"

#include <cstdint>

struct I2C_InitTypeDef {
    uint32_t Timing; // raw TIMINGR value
    uint32_t OwnAddress1;
    uint32_t AddressingMode;
    uint32_t DualAddressMode;
    uint32_t OwnAddress2;
    uint32_t OwnAddress2Masks;
    uint32_t GeneralCallMode;
    uint32_t NoStretchMode;
};

enum HAL_I2C_StateTypeDef : uint32_t {
    HAL_I2C_STATE_RESET = 0x00U,
    HAL_I2C_STATE_READY = 0x20U,
    HAL_I2C_STATE_BUSY = 0x24U,
    HAL_I2C_STATE_BUSY_TX = 0x21U,
    HAL_I2C_STATE_BUSY_RX = 0x22U,
    HAL_I2C_STATE_ERROR = 0xE0U,
};

inline constexpr uint32_t HAL_I2C_ERROR_NONE = 0x00U;
inline constexpr uint32_t HAL_I2C_ERROR_BERR = 0x01U;
inline constexpr uint32_t HAL_I2C_ERROR_ARLO = 0x02U;
inline constexpr uint32_t HAL_I2C_ERROR_AF = 0x04U;
inline constexpr uint32_t HAL_I2C_ERROR_OVR = 0x08U;
inline constexpr uint32_t HAL_I2C_ERROR_TIMEOUT = 0x20U;
inline constexpr uint32_t HAL_I2C_ERROR_INVALID_PARAM = 0x200U;

struct I2C_HandleTypeDef {
    I2C_TypeDef* Instance;
    I2C_InitTypeDef Init;
    HAL_LockTypeDef Lock;
    volatile HAL_I2C_StateTypeDef State;
    volatile uint32_t ErrorCode;
};

inline constexpr uint32_t I2C_ADDRESSINGMODE_7BIT = 1U;
inline constexpr uint32_t I2C_ADDRESSINGMODE_10BIT = 2U;
inline constexpr uint32_t I2C_DUALADDRESS_DISABLE = 0U;
inline constexpr uint32_t I2C_OA2_NOMASK = 0U;
inline constexpr uint32_t I2C_GENERALCALL_DISABLE = 0U;
inline constexpr uint32_t I2C_NOSTRETCH_DISABLE = 0U;
inline constexpr uint16_t I2C_MEMADD_SIZE_8BIT = 1U;
inline constexpr uint16_t I2C_MEMADD_SIZE_16BIT = 2U;
inline constexpr uint32_t I2C_ANALOGFILTER_ENABLE = 0U;
inline constexpr uint32_t I2C_ANALOGFILTER_DISABLE = 0x1000U; // ANFOFF
inline constexpr uint32_t I2C_TIMEOUT_BUSY = 25U;             // ms

extern "C" {

// Calls HAL_I2C_MspInit when the handle is in its reset state, programs the peripheral and marks
// the handle ready with no error. HAL_OK; HAL_ERROR for a null handle or an instance other than
// I2C1 (the handle untouched).
HAL_StatusTypeDef HAL_I2C_Init(I2C_HandleTypeDef* hi2c);
void HAL_I2C_MspInit(I2C_HandleTypeDef* hi2c);
// Each holds the handle (busy, locked) while the filter changes with the peripheral off.
// HAL_OK; HAL_BUSY when the handle is not ready or is locked (untouched), or when the
// peripheral cannot be stopped; HAL_ERROR for a null handle. The handle is ready and unlocked
// afterwards.
HAL_StatusTypeDef HAL_I2CEx_ConfigAnalogFilter(I2C_HandleTypeDef* hi2c, uint32_t AnalogFilter);
HAL_StatusTypeDef HAL_I2CEx_ConfigDigitalFilter(I2C_HandleTypeDef* hi2c, uint32_t DigitalFilter);

HAL_StatusTypeDef HAL_I2C_Mem_Read(I2C_HandleTypeDef* hi2c, uint16_t DevAddress,
                                   uint16_t MemAddress, uint16_t MemAddSize, uint8_t* pData,
                                   uint16_t Size, uint32_t Timeout);
HAL_StatusTypeDef HAL_I2C_Mem_Write(I2C_HandleTypeDef* hi2c, uint16_t DevAddress,
                                    uint16_t MemAddress, uint16_t MemAddSize, uint8_t* pData,
                                    uint16_t Size, uint32_t Timeout);

} // extern "C"
