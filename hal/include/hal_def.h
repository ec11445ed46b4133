// Status values and common definitions shared by every HAL module.
#pragma once

#include <cstdint>

enum HAL_StatusTypeDef : uint32_t {
    HAL_OK = 0x00U,
    HAL_ERROR = 0x01U,
    HAL_BUSY = 0x02U,
    HAL_TIMEOUT = 0x03U,
};

// A handle's lock, taken for the duration of one blocking operation.
enum HAL_LockTypeDef : uint32_t {
    HAL_UNLOCKED = 0x00U,
    HAL_LOCKED = 0x01U,
};

inline constexpr uint32_t HAL_MAX_DELAY = 0xFFFFFFFFU;
inline constexpr uint32_t DISABLE = 0U;
inline constexpr uint32_t ENABLE = 1U;
