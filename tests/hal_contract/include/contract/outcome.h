// What a contract row leaves for the caller to see. The records hold plain words and bytes
// only, so that the host reads the target program's records out of its memory with the same
// layout; this header needs no HAL, so that the host side of the emulator can include it.
#pragma once

#include <cstdint>

namespace contract {

// Marks a record its row has filled.
inline constexpr uint32_t RAN = 0x52414E21U;
inline constexpr uint32_t KEPT_BYTES = 8;

struct I2cOutcome {
    uint32_t ran;
    uint32_t status;
    uint32_t state;
    uint32_t lock;
    uint32_t error;
    uint32_t recovered; // status of the read that follows a failed transfer
    uint8_t data[KEPT_BYTES];
};
static_assert(sizeof(I2cOutcome) == 6 * sizeof(uint32_t) + KEPT_BYTES);

struct UartOutcome {
    uint32_t ran;
    uint32_t status;
    uint32_t state;
    uint32_t lock;
    uint32_t error;
    uint32_t then; // status of the transmission that follows a set-up
};
static_assert(sizeof(UartOutcome) == 6 * sizeof(uint32_t));

} // namespace contract
