// The UART contract: one row per case, run on both backends on USART2 with its kernel clock at
// 80 MHz. A set-up row starts from a handle in its reset state and, after the call, tries to
// send one byte; a transmission row starts from a handle that HAL_UART_Init has made ready.
#pragma once

#include "hal_uart.h"

#include <cstdint>

namespace contract {

enum class UartCall : uint32_t { Init, Transmit };

inline constexpr uint32_t UART_OVERSAMPLING_8_BITS = 0x8000U; // OVER8
inline constexpr uintptr_t USART1_BASE = 0x40013800U;
inline constexpr uint32_t UART_BUFFER_SIZE = 120;

struct UartCase {
    const char* name;
    UartCall call = UartCall::Transmit;
    // The handle as the call finds it.
    bool null_handle = false;
    HAL_UART_StateTypeDef state = HAL_UART_STATE_READY;
    HAL_LockTypeDef lock = HAL_UNLOCKED;
    uintptr_t instance = USART2_BASE;
    uint32_t baud = 9600;
    uint32_t oversampling = UART_OVERSAMPLING_16;
    // The call's arguments (transmissions).
    bool null_buffer = false;
    uint16_t size = 3;
    uint32_t timeout = 100;
    // What the call must leave.
    HAL_StatusTypeDef status = HAL_OK;
    HAL_UART_StateTypeDef state_after = HAL_UART_STATE_READY;
    HAL_LockTypeDef lock_after = HAL_UNLOCKED;
    uint32_t error = HAL_UART_ERROR_NONE;
    // Set-up rows: what a one-byte transmission that follows returns.
    HAL_StatusTypeDef then = HAL_OK;
};

// Dividers at 80 MHz: 5 MHz gives 16 and 1221 baud 65520, the limits' inside; 5.2 MHz gives 15
// and 1220 baud 65574, just outside.
// clang-format off
inline constexpr UartCase UART_CASES[] = {
    // Set-up: a divider out of reach leaves the handle busy, so nothing can be sent.
    {.name = "init_9600", .call = UartCall::Init, .state = HAL_UART_STATE_RESET},
    {.name = "init_again", .call = UartCall::Init},
    {.name = "init_lowest_divider", .call = UartCall::Init, .state = HAL_UART_STATE_RESET,
     .baud = 5'000'000},
    {.name = "init_below_lowest_divider", .call = UartCall::Init, .state = HAL_UART_STATE_RESET,
     .baud = 5'200'000, .status = HAL_ERROR, .state_after = HAL_UART_STATE_BUSY,
     .then = HAL_BUSY},
    {.name = "init_highest_divider", .call = UartCall::Init, .state = HAL_UART_STATE_RESET,
     .baud = 1221},
    {.name = "init_above_highest_divider", .call = UartCall::Init,
     .state = HAL_UART_STATE_RESET, .baud = 1220, .status = HAL_ERROR,
     .state_after = HAL_UART_STATE_BUSY, .then = HAL_BUSY},
    {.name = "init_zero_baud", .call = UartCall::Init, .baud = 0, .status = HAL_ERROR,
     .state_after = HAL_UART_STATE_BUSY, .then = HAL_BUSY},
    {.name = "init_oversampling_8", .call = UartCall::Init, .state = HAL_UART_STATE_RESET,
     .oversampling = UART_OVERSAMPLING_8_BITS, .status = HAL_ERROR,
     .state_after = HAL_UART_STATE_BUSY, .then = HAL_BUSY},
    {.name = "init_other_instance", .call = UartCall::Init, .state = HAL_UART_STATE_RESET,
     .instance = USART1_BASE, .status = HAL_ERROR, .state_after = HAL_UART_STATE_RESET,
     .then = HAL_BUSY},
    {.name = "init_null_handle", .call = UartCall::Init, .null_handle = true,
     .status = HAL_ERROR, .then = HAL_ERROR},
    // Transmission.
    {.name = "transmit_three"},
    {.name = "transmit_times_out", .size = UART_BUFFER_SIZE, .status = HAL_TIMEOUT},
    {.name = "transmit_busy", .state = HAL_UART_STATE_BUSY_TX, .status = HAL_BUSY,
     .state_after = HAL_UART_STATE_BUSY_TX},
    {.name = "transmit_busy_null_buffer", .state = HAL_UART_STATE_BUSY, .null_buffer = true,
     .status = HAL_BUSY, .state_after = HAL_UART_STATE_BUSY},
    {.name = "transmit_locked", .lock = HAL_LOCKED, .status = HAL_BUSY,
     .lock_after = HAL_LOCKED},
    {.name = "transmit_null_buffer", .null_buffer = true, .status = HAL_ERROR,
     .error = HAL_UART_ERROR_INVALID_PARAM},
    {.name = "transmit_zero_size", .size = 0, .status = HAL_ERROR,
     .error = HAL_UART_ERROR_INVALID_PARAM},
    {.name = "transmit_locked_null_buffer", .lock = HAL_LOCKED, .null_buffer = true,
     .status = HAL_ERROR, .lock_after = HAL_LOCKED, .error = HAL_UART_ERROR_INVALID_PARAM},
    {.name = "transmit_null_handle", .null_handle = true, .status = HAL_ERROR},
};
// clang-format on

inline constexpr uint32_t UART_CASE_COUNT = sizeof(UART_CASES) / sizeof(UART_CASES[0]);

} // namespace contract
